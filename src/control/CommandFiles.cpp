#include "control/CommandFiles.h"

#include "instrument/Panel.h"
#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"

// Without a file system (a unit without its card) writers report nothing written, readers change nothing
// and names are empty. The configuration and architecture files are not read or written yet.

uint8_t SaveMethodOfSlot(const platform::FileSystem* files, CPanel& panel, const std::string& name, uint8_t slot,
                         std::string& fileName) {
    if (files == nullptr) {
        return 0;
    }
    PanelMethodParams params(panel);
    return SaveMethod(*files, name, slot, panel, params, fileName) ? 1 : 0;
}

void LoadMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot) {
    if (files == nullptr || panel.GetChrom() == nullptr) {
        return;
    }
    PanelMethodParams params(panel);
    ReadMethodByIndex(*files, index, *panel.GetChrom(), panel, params, slot);
}

void LoadMethodFile(const platform::FileSystem* files, CPanel& panel, const std::string& fileName) {
    if (files == nullptr || panel.GetChrom() == nullptr) {
        return;
    }
    PanelMethodParams params(panel);
    ReadMethod(*files, fileName, *panel.GetChrom(), panel, params);
}

std::string MethodNameOfIndex(const MethodIndex& methods, size_t index) { return methods.ListedName(index); }

std::string MethodFileNameOfIndex(const MethodIndex& methods, size_t index) { return methods.FileAt(index); }

std::string FileOfMethodName(const MethodIndex& methods, const std::string& name) { return methods.FileOfName(name); }

uint8_t DeleteMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index) {
    return files != nullptr && DeleteMethod(*files, panel, index) ? 1 : 0;
}

void DeleteConfigAndMethods(const platform::FileSystem* files, MethodIndex& methods) {
    if (files != nullptr) {
        DeleteConfigFromSD(*files, methods);
    }
}

void ResetMethodSlotOfAll(CChromatograph& chromatograph, uint8_t slot) { ResetMethodSlot(chromatograph, slot); }

uint8_t SaveConfigFile(CPanel& panel) {
    const platform::FileSystem* files = panel.GetFileSystem();
    return files != nullptr && SaveConfig(*files, panel.GetChrom(), panel) ? 1 : 0;
}
uint8_t SaveArchitectureFile(CPanel& panel) {
    const platform::FileSystem* files = panel.GetFileSystem();
    return files != nullptr && SaveArchitecture(*files, panel) ? 1 : 0;
}
std::string LanguageFileNameOfIndex(const platform::FileSystem* files, uint16_t index) {
    return files == nullptr ? std::string() : ReadLangFileName(*files, index);
}
