// The command routine's file steps over an optional file system: methods saved, loaded, named and listed.
#include "control/CommandFiles.h"

#include <functional>
#include <memory>
#include <utility>

#include "instrument/Panel.h"
#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/LanguageFiles.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "model/Chromatograph.h"
#include "services/FileWriter.h"

// Without a file system (a unit without its card) writers report nothing written, readers change nothing
// and names are empty. The configuration and architecture files are not read or written yet.

uint8_t SaveMethodOfSlot(const platform::FileSystem* files, CPanel& panel, const std::string& name, uint8_t slot,
                         std::string& fileName, SaveDone done) {
    // Without a file system the save still completes: `done` gets false, so a caller waiting on it
    // is never left hanging, and 0 means nothing was queued.
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    PanelMethodParams params(panel);
    // The panel's method parameters go with the slot to SaveMethod, whose success becomes 1 and
    // failure 0; `done` moves on to report the write itself.
    return SaveMethod(*files, name, slot, panel, params, fileName, std::move(done)) ? 1 : 0;
}

void LoadMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot) {
    // Both a file system and a chromatograph are needed, since the read writes into the
    // chromatograph; without either the slot stays as it was.
    if (files == nullptr || panel.GetChrom() == nullptr) {
        return;
    }
    PanelMethodParams params(panel);
    ReadMethodByIndex(index, *panel.GetChrom(), panel, params, slot);
}

void LoadMethodOfIndexOffLock(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot,
                              std::function<void(const std::string& fileName)> loaded) {
    // With no chromatograph, `loaded` is never called; with no file system it is called with an
    // empty file name, so a caller can still finish its step.
    if (panel.GetChrom() == nullptr) {
        return;
    }
    if (files == nullptr) {
        if (loaded) {
            loaded({});
        }
        return;
    }
    // Read on the card's worker (after every save queued before it, so a method just saved loads as saved),
    // loaded under the lock in one step.
    auto read = std::make_shared<MethodRead>();
    panel.GetFileWriter().Run([files, &panel, index, read] { *read = ReadMethodAt(*files, panel.GetMethodIndex(), index); },
                              [&panel, slot, read, loaded = std::move(loaded)] {
                                  // The chromatograph is checked again here, because the earlier
                                  // check came before the read was queued.
                                  if (panel.GetChrom() == nullptr) {
                                      return;
                                  }
                                  PanelMethodParams params(panel);
                                  ApplyMethodRead(*read, *panel.GetChrom(), params, slot);
                                  if (loaded) {
                                      // The callback gets the file name the worker's read
                                      // recorded, after the method is applied.
                                      loaded(read->fileName);
                                  }
                              });
}

void LoadMethodFile(const platform::FileSystem* files, CPanel& panel, const std::string& fileName) {
    if (files == nullptr || panel.GetChrom() == nullptr) {
        return;
    }
    PanelMethodParams params(panel);
    ReadKeptMethod(fileName, *panel.GetChrom(), panel, params);
}

// These three lookups only forward to the method index and need no file system.
std::string MethodNameOfIndex(const MethodIndex& methods, size_t index) { return methods.ListedName(index); }

std::string MethodFileNameOfIndex(const MethodIndex& methods, size_t index) { return methods.FileAt(index); }

std::string FileOfMethodName(const MethodIndex& methods, const std::string& name) { return methods.FileOfName(name); }

uint8_t DeleteMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index, SaveDone done) {
    // Same convention as saving: `done(false)` and 0 when there is no card.
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return 0;
    }
    return DeleteMethod(*files, panel, index, std::move(done)) ? 1 : 0;
}

void DeleteConfigAndMethods(const platform::FileSystem* files, const CPanel& panel) {
    // Without a file system nothing is deleted and nothing is reported.
    if (files != nullptr) {
        DeleteConfigFromSD(*files, panel);
    }
}

void ResetMethodSlotOfAll(CChromatograph& chromatograph, uint8_t slot) { ResetMethodSlot(chromatograph, slot); }

uint8_t SaveConfigFile(CPanel& panel, SaveDone done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        // Here `done` is called without a check that it is set, so callers must always pass one.
        done(false);
        return 0;
    }
    return SaveConfig(*files, panel.GetChrom(), panel, std::move(done)) ? 1 : 0;
}
uint8_t SaveArchitectureFile(CPanel& panel, SaveDone done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        done(false);
        return 0;
    }
    return SaveArchitecture(*files, panel, std::move(done)) ? 1 : 0;
}
std::string LanguageFileNameOfIndex(const platform::FileSystem* files, uint16_t index) {
    // An empty name stands for "no file system"; otherwise the name comes from the language file
    // at `index`.
    return files == nullptr ? std::string() : ReadLangFileName(*files, index);
}
