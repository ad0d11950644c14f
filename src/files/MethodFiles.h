// The method files, known by their position in the methods folder and by the names they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/MethodIndex.h"

#include "files/IniWriter.h"

class CChromatograph;
class CPanel;
class FileWriter;
class MethodParams;

namespace platform {
class FileSystem;
}

// The directory of the method files.
constexpr const char* kMethodsDir = "/mnt/mmc/Methods/";
// The highest file name a save chooses for a new method.
constexpr unsigned kMaxMethodFiles = 19;

// The method files are known by their position in the directory listing, counted from 0 without "." and
// "..". The listing is sorted by file number, so a position names the same file until a save adds a file or
// a delete removes one. A running unit reads the listing from its method index (MethodIndex.h), which the
// saves, deletes and cleans below keep current; the functions that take only the file system read the card
// afresh (the start-up, the tests).

// Every entry of the methods folder with the method name in it and its text (empty when it has none or cannot
// be read).
std::vector<MethodIndex::Entry> ScanMethodFiles(const platform::FileSystem& files);
// Lists the methods folder and reads every method's name into the index. File calls: for the start-up before
// the threads run and for whatever changes the card behind the index; never under mainMutex once the unit runs.
void RescanMethodIndex(MethodIndex& index, const platform::FileSystem& files);

size_t MethodCount(const platform::FileSystem& files);
// The method name of the file at `index`; its file name when it has none; empty when there is no such file.
std::string MethodName(const platform::FileSystem& files, size_t index);
// The method name inside a method file; empty when the file has none or cannot be read.
std::string MethodNameOfFile(const platform::FileSystem& files, const std::string& fileName);
// The file holding the method `name` (the last in listing order when several do); empty when none.
std::string MethodFileOfName(const platform::FileSystem& files, const std::string& name);
bool MethodExists(const platform::FileSystem& files, const std::string& name);
bool MethodExists(const MethodIndex& methods, const std::string& name);
std::string ReadMethodFileName(const platform::FileSystem& files, size_t index);
// The file to save the method `name` into: the file already holding it, else the lowest free of "1" ...
// "19". False when no name can be chosen: with all 19 taken by other methods, a save must not overwrite one
// (which the console says).
bool MethodFileForName(const MethodIndex& methods, const std::string& name, std::string& fileName);
bool MethodFileForName(const platform::FileSystem& files, const std::string& name, std::string& fileName);
// Removes the file at position `index` of the panel's method index through the panel's card worker; true also when there is none. False while the
// card reports an error. `done` hears the same once the removal has run (the answer is then true until it
// has); the index drops the file once it is gone from the card, also when that is reported failed.
bool DeleteMethod(const platform::FileSystem& files, const CPanel& panel, size_t index, SaveDone done = nullptr);
// The file modified last; the first in listing order among equal times; empty when none.
std::string NewestMethodFile(const platform::FileSystem& files);
// Removes every method file and the configuration file, on the card now; true when the methods folder could be
// listed. `left`, where given, then takes what the folder still holds (a file that could not be removed).
bool DeleteConfigFromSD(const platform::FileSystem& files, std::vector<MethodIndex::Entry>* left = nullptr);
// The same as one job of the panel's card worker, after the writes asked before it; the panel's method index
// then lists what the folder holds.
void DeleteConfigFromSD(const platform::FileSystem& files, const CPanel& panel);

// Saves the method file of `name` from method slot `slot` (an empty name saves "new") through the panel's card
// worker and names the file chosen; the file is chosen by the panel's method index, a save still queued
// counting as on the card. False when nothing or an incomplete file was written, or while the card reports an
// error; `done` hears the same once the write has run. The index lists the file once the card holds it, also
// when that is reported failed (the card's error flag, a folder sync that failed after the rename). A save
// refused at once is heard in its place on the card's worker too, after the saves asked before it.
bool SaveMethod(const platform::FileSystem& files, std::string name, uint8_t slot, CPanel& panel,
                MethodParams& params, std::string& fileName, SaveDone done = nullptr);
// Rewrites an existing method file so that it holds only its header naming the file; a missing file is
// not created. The first does it at once and tells `methods`, the second goes through the panel's card worker
// and tells the panel's index where it lands.
void CleanMethodFile(const platform::FileSystem& files, MethodIndex& methods, const std::string& fileName);
void CleanMethodFile(const platform::FileSystem& files, CPanel& panel, const std::string& fileName);
// Loads a method file into the working values (slot 0 of every element, reset first).
void ReadMethod(const platform::FileSystem& files, const std::string& fileName, CChromatograph& chromatograph,
                CPanel& panel, MethodParams& params);
// The same with no file call, for a load by name under the model's lock: the text the panel's method index
// keeps, or what a write queued on the panel's card worker will put in the file.
void ReadKeptMethod(const std::string& fileName, CChromatograph& chromatograph, CPanel& panel,
                    MethodParams& params);
// The method file at position `index` of the method index, read off the model's lock.
struct MethodRead {
    bool opened = false;
    bool listingFailed = false;
    bool read = false;
    std::string fileName;  // empty when there is no file at the position
    std::string content;
};
MethodRead ReadMethodAt(const platform::FileSystem& files, const MethodIndex& methods, size_t index);
// The same with no file call, for a load under the model's lock: the text the index keeps, or what a write
// queued on `writer` will put in the file.
MethodRead KeptMethodAt(const MethodIndex& methods, const FileWriter& writer, size_t index);
// Loads what ReadMethodAt read into method slot `slot` (reset first), under the model's lock.
void ApplyMethodRead(const MethodRead& read, CChromatograph& chromatograph, MethodParams& params, uint8_t slot);
// Loads the method file at position `index` of the panel's method index into method slot `slot` (reset
// first), at once and with no file call (KeptMethodAt).
void ReadMethodByIndex(size_t index, CChromatograph& chromatograph, CPanel& panel, MethodParams& params,
                       uint8_t slot);
// Loads the external-device sections of a method file for the device on `port` (every device for 0xFFFF)
// into slot 0, after that device's slot 0 was reset; its slots 1-3 then copy slot 0. For 0xFFFF no device is
// reset and none copies.
void ReadPeriferyMethod(const platform::FileSystem& files, const std::string& fileName,
                        CChromatograph& chromatograph, MethodParams& params, uint16_t port);
// The same while the unit serves: the file is read on the card's worker without mainMutex and loaded under it
// in one step, then `then` runs (still under the lock) whether or not it was read.
void ReadPeriferyMethodOffLock(CPanel& panel, std::string fileName, uint16_t port, std::function<void()> then = {});

// Resets method slot `slot` of every element, then slot 0 of every external device.
void ResetMethodSlot(CChromatograph& chromatograph, uint8_t slot);
void ResetExtDevMethods(CChromatograph& chromatograph);
