// The method and state files the command routine reads and writes, gathered in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files/IniWriter.h"

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;
class MethodIndex;

// The method and state files the command routine reads and writes, in one place. Without a file system
// each writer answers 0 (nothing written), each reader leaves the model as it is and each name is empty.

uint8_t SaveMethodOfSlot(const platform::FileSystem* files, CPanel& panel, const std::string& name, uint8_t slot,
                         std::string& fileName, SaveDone done = nullptr);
// The method file at directory position `index` into method slot `slot` of every element, at once and with
// no file call: from the text the method index keeps (or a save still queued), so it may run under the lock.
void LoadMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot);
// The same read on the panel's card worker and loaded under the model's lock; `loaded` then hears the file's
// name (empty when there was none).
void LoadMethodOfIndexOffLock(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot,
                              std::function<void(const std::string& fileName)> loaded = nullptr);
// The method file `fileName` into the working values, from the text the panel's method index keeps (no file
// call; without a card, `files` null, nothing is loaded).
void LoadMethodFile(const platform::FileSystem* files, CPanel& panel, const std::string& fileName);
// The listed name and the file at a position of the method index, and the file of a method name: no file call.
std::string MethodNameOfIndex(const MethodIndex& methods, size_t index);
std::string MethodFileNameOfIndex(const MethodIndex& methods, size_t index);
std::string FileOfMethodName(const MethodIndex& methods, const std::string& name);
uint8_t DeleteMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index,
                            SaveDone done = nullptr);
// Every method file, then the configuration file, on the panel's card worker after the saves queued before.
void DeleteConfigAndMethods(const platform::FileSystem* files, const CPanel& panel);
// Method slot `slot` of every element and external device cleared.
void ResetMethodSlotOfAll(CChromatograph& chromatograph, uint8_t slot);
uint8_t SaveConfigFile(CPanel& panel, SaveDone done);
uint8_t SaveArchitectureFile(CPanel& panel, SaveDone done);
// The file name of the n-th language file; empty when there is none.
std::string LanguageFileNameOfIndex(const platform::FileSystem* files, uint16_t index);
