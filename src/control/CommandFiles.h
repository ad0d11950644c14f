#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;
class MethodIndex;

// The method and state files the command routine reads and writes, in one place. Without a file system
// each writer answers 0 (nothing written), each reader leaves the model as it is and each name is empty.

uint8_t SaveMethodOfSlot(const platform::FileSystem* files, CPanel& panel, const std::string& name, uint8_t slot,
                         std::string& fileName);
// The method file at directory position `index` into method slot `slot` of every element.
void LoadMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index, uint8_t slot);
// The method file `fileName` into the working values.
void LoadMethodFile(const platform::FileSystem* files, CPanel& panel, const std::string& fileName);
// The listed name and the file at a position of the method index, and the file of a method name: no file call.
std::string MethodNameOfIndex(const MethodIndex& methods, size_t index);
std::string MethodFileNameOfIndex(const MethodIndex& methods, size_t index);
std::string FileOfMethodName(const MethodIndex& methods, const std::string& name);
uint8_t DeleteMethodOfIndex(const platform::FileSystem* files, CPanel& panel, size_t index);
// Every method file, then the configuration file.
void DeleteConfigAndMethods(const platform::FileSystem* files, MethodIndex& methods);
// Method slot `slot` of every element and external device cleared.
void ResetMethodSlotOfAll(CChromatograph& chromatograph, uint8_t slot);
uint8_t SaveConfigFile(CPanel& panel);
uint8_t SaveArchitectureFile(CPanel& panel);
// The file name of the n-th language file; empty when there is none.
std::string LanguageFileNameOfIndex(const platform::FileSystem* files, uint16_t index);
