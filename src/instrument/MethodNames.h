// The names of the method the unit runs and of the one being prepared.
#pragma once

#include <cstdint>
#include <string>

// The method the unit runs and the one being prepared: their names, the new method's file name, and the
// flags that ask the main loop to save, apply or refresh them.
class MethodNames {
public:
    const std::string& GetCurrMethodName() const { return currMethodName; }
    void SetCurrMethodName(const std::string& name) { currMethodName = name; }
    const std::string& GetNewMethodName() const { return newMethodName; }
    void SetNewMethodName(const std::string& name) { newMethodName = name; }
    const std::string& GetNewMethodFile() const { return newMethodFile; }
    // Where a save of the new method names the file it wrote.
    std::string& NewMethodFile() { return newMethodFile; }

    void SetSaveCurrMethod(uint8_t flag) { saveCurrMethod = flag; }
    uint8_t IsSaveCurrMethod() const { return saveCurrMethod; }
    void SetApplyMethod(uint8_t flag) { applyMethod = flag; }
    uint8_t IsApplyMethod() const { return applyMethod; }
    void SetRefreshNewMethod() { refreshNewMethod = 1; }
    void ClearRefreshNewMethod() { refreshNewMethod = 0; }
    uint8_t IsRefreshNewMethod() const { return refreshNewMethod; }

private:
    std::string currMethodName = "newMtd.ini";
    std::string newMethodName = "123";
    std::string newMethodFile = "1";
    uint8_t saveCurrMethod = 0;
    uint8_t applyMethod = 0;
    uint8_t refreshNewMethod = 0;
};
