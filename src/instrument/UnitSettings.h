// The operator's settings of the unit that belong to no element: language, pressure units, service code.
#pragma once

#include <cstdint>
#include <string>

// The operator's settings of the unit that belong to no element: the language file, the pressure units,
// the front panel's access and full-edit flags, whether the configuration is read at start-up, and the code
// that switches the panel's service key mode.
class UnitSettings {
public:
    std::string GetLanguageFile() const { return languageFile; }
    void SetLanguageFile(const std::string& name) { languageFile = name; }
    uint8_t GetPressUnits() const { return pressUnits; }
    void SetPressUnits(uint8_t units) { pressUnits = units; }
    void SetAccessFlag(uint8_t flag) { accessFlag = flag; }
    uint8_t GetAccessFlag() const { return accessFlag; }
    void SetFullEditFlag(uint8_t flag) { fullEditFlag = flag; }
    uint8_t GetFullEditFlag() const { return fullEditFlag; }
    void SetConfigReadingEnable(uint8_t flag) { configReadingEnable = flag; }
    // Any nonzero value reads as on, so a toggle from it gives 0.
    void ToggleConfigReadingEnable() { configReadingEnable = configReadingEnable == 0 ? 1 : 0; }
    uint8_t GetConfigReadingEnable() const { return configReadingEnable; }
    // Never shown, printed or sent: only the keyboard compares typed digits with it.
    static constexpr const char* kDefaultServiceCode = "70281";
    const std::string& GetServiceCode() const { return serviceCode; }
    // Only 1 to 10 digits (what the keyboard's digit history can hold); any other text changes nothing.
    bool SetServiceCode(const std::string& code);

private:
    std::string languageFile = "rus.ini";
    uint8_t pressUnits = 0;
    uint8_t accessFlag = 0;
    uint8_t fullEditFlag = 0;
    uint8_t configReadingEnable = 1;
    std::string serviceCode = kDefaultServiceCode;
};
