// The method files on the card: listing, names, saving, reading, deleting and resetting method slots.
#include "files/MethodFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "services/DirectoryListing.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/MethodFormat.h"
#include "services/MethodIndex.h"
#include "files/MethodParams.h"
#include "accessories/ExtDev.h"
#include "platform/PathUtils.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "services/FileWriter.h"

namespace {

constexpr const char* kConfigFile = "/mnt/mmc/CONFIGS/1.ini";
constexpr const char* kMethodNameKey = "Name";
constexpr const char* kFileNotOpened = "int file_handle: File not opened";
// The split mode of an in-port that splits through its valve.

std::string MethodPath(const std::string& fileName) { return std::string(kMethodsDir) + fileName; }

// The host path of a method file; empty for a name that is not a bare file name.
std::string HostPath(const platform::FileSystem& files, const std::string& fileName) {
    if (!IsBareFileName(fileName)) {
        return {};
    }
    return files.Resolve(MethodPath(fileName)).value_or(std::string());
}

bool ReadMethodText(const platform::FileSystem& files, const std::string& fileName, std::string& content) {
    return IsBareFileName(fileName) && ReadUnitFile(files, MethodPath(fileName), content);
}

void PrintOpenError(const char* marker) {
    if (marker != nullptr) {
        platform::Con().Printf("%s\n", marker);
    }
    platform::Con().Printf("Ошибка при открытии каталога %s\n", kMethodsDir);
}

void PrintListingError() { platform::Con().Printf("Ошибка при чтении каталога %s\n", kMethodsDir); }

bool MethodsDirReady(const platform::FileSystem& files) {
    if (PathExists(files, kMethodsDir)) {
        return true;
    }
    platform::Con().Print("DIR not created\n");
    return false;
}

// What a cleaned method file holds: its header alone, naming the file.
std::string CleanMethodText(const std::string& fileName) {
    IniWriter header;
    header.Section("METHOD");
    header.Key(kMethodNameKey, fileName);
    header.End();
    return header.Text();
}

// The file to save the method `name` into, chosen by the index with the saves and removals still queued on the
// card's worker counted as landed: a second new method must not choose the file of the first.
bool ChooseMethodFile(const MethodIndex& index, const FileWriter* writer, const std::string& name,
                      std::string& fileName) {
    std::map<std::string, std::optional<std::string>> queued;  // file -> the name it will hold; none: removed
    if (writer != nullptr) {
        for (const std::string& path : writer->QueuedIn(kMethodsDir)) {
            std::string content;
            bool removed = false;
            if (writer->Queued(path, content, removed)) {
                queued[path.substr(std::string(kMethodsDir).size())] =
                    removed ? std::nullopt : std::optional<std::string>(MethodNameInText(content));
            }
        }
    }
    for (const auto& [file, held] : queued) {
        if (held && *held == name) {
            fileName = file;
            return true;
        }
    }
    if (std::string match = index.FileOfName(name); !match.empty() && queued.count(match) == 0) {
        fileName = match;
        return true;
    }
    for (unsigned n = 1; n <= kMaxMethodFiles; ++n) {
        const std::string candidate = std::to_string(n);
        const auto at = queued.find(candidate);
        const bool taken = at != queued.end() ? at->second.has_value() : index.HasFile(candidate);
        if (!taken) {
            fileName = candidate;
            return true;
        }
    }
    platform::Con().Printf("Method don't saved: the files 1 to %u all hold other methods\n", kMaxMethodFiles);
    return false;
}

// What the card holds decides what the index lists, whatever result is reported: a save the card took while
// its error flag is set is listed, and a folder sync that fails after the rename or unlink leaves the change in
// place. These look at the card on the worker after a write reported failed.
bool CardHolds(const platform::FileSystem& files, const std::string& fileName, const std::string& content) {
    std::string held;
    return ReadMethodText(files, fileName, held) && held == content;
}

bool GoneFromCard(const platform::FileSystem& files, const std::string& fileName) {
    const std::string host = HostPath(files, fileName);
    struct stat st {};
    return !host.empty() && ::lstat(host.c_str(), &st) != 0 && errno == ENOENT;
}

// Queues the replacement of the method file `fileName` by `text` on the panel's card worker: `write` does it
// (0, else why not); `landed` then hears, under mainMutex, its error and whether the card holds `text` there.
void QueueMethodWrite(const platform::FileSystem& files, const CPanel& panel, const std::string& fileName,
                      std::string text, FileWriter::Write write, std::function<void(int error, bool onCard)> landed) {
    auto onCard = std::make_shared<bool>(false);
    const std::string path = IsBareFileName(fileName) ? MethodPath(fileName) : std::string();
    panel.GetFileWriter().Replace(
        path, std::move(text),
        [&files, fileName, onCard, write = std::move(write)](const std::string& content) {
            const int error = write(content);
            *onCard = error == 0 || CardHolds(files, fileName, content);
            return error;
        },
        [onCard, landed = std::move(landed)](int error) {
            // Where a later save of the file took this write's place, the flag is that save's to set; a clean
            // result still says the file landed.
            landed(error, error == 0 || *onCard);
        });
}

}  // namespace

std::vector<MethodIndex::Entry> ScanMethodFiles(const platform::FileSystem& files) {
    std::vector<MethodIndex::Entry> entries;
    if (!MethodsDirReady(files)) {
        return entries;
    }
    const DirectoryListing listing = ListDirectory(files, kMethodsDir);
    if (!listing.opened) {
        PrintOpenError("2");
        return entries;
    }
    if (listing.failed) {
        PrintListingError();
        return entries;
    }
    for (const std::string& fileName : listing.names) {
        // A folder or a file that cannot be read stays in the list under its file name, without a method name
        // or text.
        MethodIndex::Entry entry{fileName, {}, {}};
        if (std::string content; ReadMethodText(files, fileName, content)) {
            entry.name = MethodNameInText(content);
            entry.text = std::move(content);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void RescanMethodIndex(MethodIndex& index, const platform::FileSystem& files) {
    index.Replace(ScanMethodFiles(files));
}

namespace {

// The card read afresh, for the start-up and the tests; a running unit asks its own index.
std::unique_ptr<MethodIndex> ScannedIndex(const platform::FileSystem& files) {
    auto index = std::make_unique<MethodIndex>();
    RescanMethodIndex(*index, files);
    return index;
}

}  // namespace

size_t MethodCount(const platform::FileSystem& files) { return ScannedIndex(files)->Count(); }

std::string MethodName(const platform::FileSystem& files, size_t index) {
    return ScannedIndex(files)->ListedName(index);
}

std::string MethodNameOfFile(const platform::FileSystem& files, const std::string& fileName) {
    std::string content;
    if (fileName.empty() || !ReadMethodText(files, fileName, content)) {
        return {};
    }
    return MethodNameInText(content);
}

std::string MethodFileOfName(const platform::FileSystem& files, const std::string& name) {
    return ScannedIndex(files)->FileOfName(name);
}

bool MethodExists(const platform::FileSystem& files, const std::string& name) {
    return !MethodFileOfName(files, name).empty();
}

bool MethodExists(const MethodIndex& index, const std::string& name) { return !index.FileOfName(name).empty(); }

std::string ReadMethodFileName(const platform::FileSystem& files, size_t index) {
    return ScannedIndex(files)->FileAt(index);
}

bool MethodFileForName(const MethodIndex& index, const std::string& name, std::string& fileName) {
    return ChooseMethodFile(index, nullptr, name, fileName);
}

bool MethodFileForName(const platform::FileSystem& files, const std::string& name, std::string& fileName) {
    if (!ListDirectory(files, kMethodsDir).opened) {
        PrintOpenError(nullptr);
        return false;
    }
    return MethodFileForName(*ScannedIndex(files), name, fileName);
}

bool DeleteMethod(const platform::FileSystem& files, const CPanel& panel, size_t index, SaveDone done) {
    auto result = std::make_shared<bool>(false);
    const auto finish = [&panel, result, done = std::move(done)](bool removed) {
        *result = removed && panel.Status().IsSDCardError() == 0;
        if (removed) {
            platform::Con().Print("ReadMethod: Finished\n");
        }
        if (done) {
            done(*result);
        }
    };
    // The position names the file the lists showed there.
    const std::string fileName = panel.GetMethodIndex().FileAt(index);
    if (fileName.empty()) {
        finish(true);
        return *result;
    }
    if (!IsBareFileName(fileName)) {
        finish(false);
        return false;
    }
    auto gone = std::make_shared<bool>(false);
    panel.GetFileWriter().Remove(
        MethodPath(fileName),
        [&files, fileName, gone](const std::string&) {
            // A file already gone is removed as asked.
            const int error =
                files.RemoveFile(MethodPath(fileName)) || errno == ENOENT ? 0 : (errno != 0 ? errno : EIO);
            *gone = error == 0 || GoneFromCard(files, fileName);
            return error;
        },
        [&panel, fileName, finish, gone](int error) {
            if (error == 0 || *gone) {
                panel.MethodFileRemovedLanded(fileName);
            }
            finish(error == 0);
        });
    return *result;
}

std::string NewestMethodFile(const platform::FileSystem& files) {
    if (!MethodsDirReady(files)) {
        return {};
    }
    const DirectoryListing listing = ListDirectory(files, kMethodsDir);
    if (!listing.opened) {
        PrintOpenError(nullptr);
        return {};
    }
    if (listing.failed) {
        PrintListingError();
        return {};
    }
    std::string newest;
    time_t newestTime = 0;
    for (const std::string& fileName : listing.names) {
        struct stat st {};
        const std::string host = HostPath(files, fileName);
        if (!host.empty() && ::stat(host.c_str(), &st) == 0 && st.st_mtime > newestTime) {
            newestTime = st.st_mtime;
            newest = fileName;
        }
    }
    return newest;
}

bool DeleteConfigFromSD(const platform::FileSystem& files, std::vector<MethodIndex::Entry>* left) {
    const DirectoryListing listing = ListDirectory(files, kMethodsDir);
    if (!listing.opened) {
        return false;
    }
    for (const std::string& fileName : listing.names) {
        if (const std::string host = HostPath(files, fileName); !host.empty()) {
            std::remove(host.c_str());
        }
    }
    if (const auto config = files.Resolve(kConfigFile)) {
        std::remove(config->c_str());
    }
    if (left != nullptr) {
        *left = ScanMethodFiles(files);
    }
    platform::Con().Print("DeleteConfigFromSD: Finished\n");
    return true;
}

void DeleteConfigFromSD(const platform::FileSystem& files, const CPanel& panel) {
    // One job of the card's worker, in its place in the queue: a save asked before it lands first and goes
    // with the rest, one asked after it lands afterwards and stays.
    struct Outcome {
        bool listed = false;
        std::vector<MethodIndex::Entry> left;
    };
    auto outcome = std::make_shared<Outcome>();
    panel.GetFileWriter().Run([&files, outcome] { outcome->listed = DeleteConfigFromSD(files, &outcome->left); },
                              [&panel, outcome] {
                                  if (outcome->listed) {
                                      panel.GetMethodIndex().Replace(std::move(outcome->left));
                                  }
                              });
}

bool SaveMethod(const platform::FileSystem& files, std::string name, uint8_t slot, CPanel& panel,
                MethodParams& params, std::string& fileName, SaveDone done) {
    // A PC pairs the answers to its saves with its requests by their order: a refusal is answered in its place
    // on the card's worker, after the saves asked before it.
    const auto refuse = [&panel, &done] {
        panel.GetFileWriter().Run(nullptr, [done = std::move(done)] {
            if (done) {
                done(false);
            }
        });
        return false;
    };
    // The name becomes a line of the file: without control bytes, and cut as the file will hold it, so a second
    // save of the same long name finds the file of the first.
    name = IniWrittenValue(kMethodNameKey, name);
    platform::Con().Print("SaveMethod:RUN methodName = " + name + "\n");
    if (name.empty()) {
        name = "new";
    }
    // A fresh card has no methods directory yet: the first save makes it (on the card's worker, as it writes).
    std::string chosen;
    if (!ChooseMethodFile(panel.GetMethodIndex(), &panel.GetFileWriter(), name, chosen)) {
        return refuse();
    }
    platform::Con().Print("methodfilename " + chosen + "\n");
    fileName = chosen;
    if (panel.GetChrom() == nullptr) {
        platform::Con().Print("Method don't saved: Data empty\n");
        return refuse();
    }
    std::string text = MethodFileText(name, *panel.GetChrom(), panel, params, slot);
    // Without a running worker the write is done at once and the answer is its result; with one the answer
    // is true and the result goes to `done` alone.
    auto result = std::make_shared<bool>(true);
    QueueMethodWrite(
        files, panel, chosen, text,
        [&files, chosen](const std::string& content) {
            return WriteIniText(files, kMethodsDir, MethodPath(chosen), content, kFileNotOpened);
        },
        [&panel, chosen, name, text, result, done = std::move(done)](int error, bool onCard) {
            if (onCard) {
                panel.MethodFileLanded(chosen, name, text);
            }
            // A save on a card that reported an error is published as failed.
            *result = error == 0 && panel.Status().IsSDCardError() == 0;
            if (done) {
                done(*result);
            }
        });
    return *result;
}

namespace {

// Rewrites the file as CleanMethodText; 0, else why not.
int RewriteAsCleanMethod(const platform::FileSystem& files, const std::string& fileName) {
    struct stat st {};
    const auto dir = files.Resolve(kMethodsDir);
    if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        PrintOpenError("1");
        return ENOENT;
    }
    const std::string host = HostPath(files, fileName);
    // Only a file that is there is rewritten, and only inside the methods directory.
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !files.ReplaceFile(MethodPath(fileName), CleanMethodText(fileName))) {
        const int error = errno != 0 ? errno : EIO;
        platform::Con().Printf("%s\n", kFileNotOpened);
        return error;
    }
    return 0;
}

}  // namespace

void CleanMethodFile(const platform::FileSystem& files, MethodIndex& methods, const std::string& fileName) {
    platform::Con().Print("RUN: CleanMethodFile\n");
    if (RewriteAsCleanMethod(files, fileName) == 0) {
        methods.Changed(fileName, fileName, CleanMethodText(fileName));
        platform::Con().Print("CleanMethodFile: Finished\n");
    }
}

void CleanMethodFile(const platform::FileSystem& files, CPanel& panel, const std::string& fileName) {
    platform::Con().Print("RUN: CleanMethodFile\n");
    QueueMethodWrite(
        files, panel, fileName, CleanMethodText(fileName),
        [&files, fileName](const std::string&) { return RewriteAsCleanMethod(files, fileName); },
        [&panel, fileName](int error, bool onCard) {
            if (onCard) {
                panel.MethodFileLanded(fileName, fileName, CleanMethodText(fileName));
            }
            if (error == 0) {
                platform::Con().Print("CleanMethodFile: Finished\n");
            }
        });
}

namespace {

// A load by name into the working values: `folderOpens` tells whether the methods folder can be opened,
// `read` fetches the file's text (false when the file cannot be read); each is asked only when the load gets
// that far.
void LoadNamedMethod(const std::string& fileName, const std::function<bool()>& folderOpens,
                     const std::function<bool(std::string&)>& read, CChromatograph& chromatograph, CPanel& panel,
                     MethodParams& params) {
    platform::Con().Printf("ReadMethod: Run %zu\n", fileName.size());
    if (fileName.empty()) {
        platform::Con().Printf("6\nДлина имени файла 0 %s\n", kMethodsDir);
        return;
    }
    if (!folderOpens()) {
        PrintOpenError("6");
        return;
    }
    if (fileName == "." || fileName == "..") {
        platform::Con().Print("7\nReadMethod compare " + fileName + "\n");
        return;
    }
    ResetMethodSlot(chromatograph, METHOD_SLOT_WORK);
    std::string content;
    if (!read(content)) {
        return;
    }
    ReadMethodFromFile(content, chromatograph, params, METHOD_SLOT_WORK);
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        panel.SyncChannelPrelaunch(chromatograph.GetChannel(i));
    }
    platform::Con().Print("ReadMethod: Finished\n");
}

// What the method file `fileName` holds with no file call: what a write still queued will put there, else what
// the index keeps; false when the file is not there or its removal is queued.
bool KeptMethodText(const MethodIndex& methods, const FileWriter& writer, const std::string& fileName,
                    std::string& content) {
    if (!IsBareFileName(fileName)) {
        return false;
    }
    std::string queued;
    bool removed = false;
    if (writer.Queued(MethodPath(fileName), queued, removed)) {
        content = removed ? std::string() : std::move(queued);
        return !removed;
    }
    return methods.TextOfFile(fileName, content);
}

}  // namespace

void ReadMethod(const platform::FileSystem& files, const std::string& fileName, CChromatograph& chromatograph,
                CPanel& panel, MethodParams& params) {
    LoadNamedMethod(
        fileName, [&files] { return ListDirectory(files, kMethodsDir).opened; },
        [&files, &fileName](std::string& content) { return ReadMethodText(files, fileName, content); }, chromatograph,
        panel, params);
}

void ReadKeptMethod(const std::string& fileName, CChromatograph& chromatograph, CPanel& panel,
                    MethodParams& params) {
    // The index was read from the folder at start-up: the folder is there.
    LoadNamedMethod(
        fileName, [] { return true; },
        [&panel, &fileName](std::string& content) {
            return KeptMethodText(panel.GetMethodIndex(), panel.GetFileWriter(), fileName, content);
        },
        chromatograph, panel, params);
}

MethodRead ReadMethodAt(const platform::FileSystem& files, const MethodIndex& methods, size_t index) {
    MethodRead read;
    read.opened = true;
    // The position names the file the lists showed there.
    read.fileName = methods.FileAt(index);
    if (!read.fileName.empty()) {
        read.read = ReadMethodText(files, read.fileName, read.content);
    }
    return read;
}

void ApplyMethodRead(const MethodRead& read, CChromatograph& chromatograph, MethodParams& params, uint8_t slot) {
    if (!read.opened) {
        return;
    }
    ResetMethodSlot(chromatograph, slot);
    if (read.read) {
        ReadMethodFromFile(read.content, chromatograph, params, slot);
    }
    if (read.listingFailed) {
        PrintListingError();
        return;
    }
    platform::Con().Print("ReadMethod: Finished\n");
}

MethodRead KeptMethodAt(const MethodIndex& methods, const FileWriter& writer, size_t index) {
    MethodRead read;
    read.opened = true;
    read.read = methods.At(index, read.fileName, read.content);
    // A write of the file still queued is what the card will hold: a method saved and at once loaded loads as
    // saved. Under mainMutex a landed write is already in the index.
    std::string queued;
    bool removed = false;
    if (read.read && writer.Queued(MethodPath(read.fileName), queued, removed)) {
        read.content = removed ? std::string() : std::move(queued);
    }
    return read;
}

void ReadMethodByIndex(size_t index, CChromatograph& chromatograph, CPanel& panel, MethodParams& params,
                       uint8_t slot) {
    ApplyMethodRead(KeptMethodAt(panel.GetMethodIndex(), panel.GetFileWriter(), index), chromatograph, params,
                    slot);
}

namespace {

// What a device's method load finds on the card: whether the methods folder opened, and the file's text.
struct PeriferyMethodRead {
    bool folder = false;
    bool read = false;
    std::string content;
};

PeriferyMethodRead ReadPeriferyMethodText(const platform::FileSystem& files, const std::string& fileName) {
    PeriferyMethodRead found;
    if (fileName.empty()) {
        return found;
    }
    found.folder = ListDirectory(files, kMethodsDir).opened;
    found.read = found.folder && ReadMethodText(files, fileName, found.content);
    return found;
}

void ApplyPeriferyMethodRead(const PeriferyMethodRead& found, const std::string& fileName,
                             CChromatograph& chromatograph, MethodParams& params, uint16_t port) {
    platform::Con().Print("ReadPeriferyMethod: RUN  methodName " + fileName + "\n");
    if (fileName.empty()) {
        platform::Con().Printf("Недопустимое имя файла %s\n", kMethodsDir);
        return;
    }
    if (!found.folder) {
        PrintOpenError("5");
        return;
    }
    // Only the device being loaded starts afresh: the others keep their working methods, which this file need
    // not name. A load for every port (a manual device being added) resets none; no port beyond a byte wraps
    // onto a device.
    CExtDev* device =
        port > UINT8_MAX ? nullptr : chromatograph.GetExtDevByPortNumber(static_cast<uint8_t>(port));
    if (device != nullptr) {
        device->ResetMethod(METHOD_SLOT_WORK);
    }
    if (!found.read) {
        platform::Con().Print("ReadPeriferyMethod: Finished false\n");
        return;
    }
    ReadPeriferyMethodFromFile(found.content, chromatograph, params, METHOD_SLOT_WORK, port);
    if (device != nullptr) {
        for (uint8_t slot : {METHOD_SLOT_COMP1, METHOD_SLOT_COMP2, METHOD_SLOT_COMP3}) {
            device->CopyMethod(slot, METHOD_SLOT_WORK);
        }
    }
    platform::Con().Print("ReadPeriferyMethod: Finished\n");
}

}  // namespace

void ReadPeriferyMethod(const platform::FileSystem& files, const std::string& fileName,
                        CChromatograph& chromatograph, MethodParams& params, uint16_t port) {
    ApplyPeriferyMethodRead(ReadPeriferyMethodText(files, fileName), fileName, chromatograph, params, port);
}

void ReadPeriferyMethodOffLock(CPanel& panel, std::string fileName, uint16_t port, std::function<void()> then) {
    const platform::FileSystem* files = panel.GetFileSystem();
    auto found = std::make_shared<PeriferyMethodRead>();
    auto apply = [&panel, fileName, port, found, then = std::move(then)] {
        if (CChromatograph* chromatograph = panel.GetChrom(); chromatograph != nullptr && panel.GetFileSystem()) {
            PanelMethodParams params(panel);
            ApplyPeriferyMethodRead(*found, fileName, *chromatograph, params, port);
        }
        if (then) {
            then();
        }
    };
    if (files == nullptr) {
        apply();
        return;
    }
    panel.GetFileWriter().Run([files, fileName, found] { *found = ReadPeriferyMethodText(*files, fileName); },
                              std::move(apply));
}

void ResetMethodSlot(CChromatograph& chrom, uint8_t slot) {
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        chrom.GetChannel(i).ResetMethod(slot);
    }
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        chrom.GetThermostat(i)->ResetProgram(slot);
    }
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        chrom.GetTap(i)->ResetMethod(slot);
    }
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        CClapan* valve = chrom.GetClapan(i);
        // The valve an in-port splits through in this slot is reset with its prelaunch set.
        uint8_t split = 0;
        for (uint16_t k = 0; k < chrom.GetInPortsCount(); ++k) {
            const CInPort* inPort = chrom.GetInPort(k);
            if (inPort->GetSplitMode(slot) == CInPort::kSplitModeValve && inPort->GetValve() == valve) {
                split = 1;
            }
        }
        valve->ResetMethod(slot, split);
    }
    for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
        chrom.GetVaporizer(i)->ResetMethod(slot);
    }
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        chrom.GetDetector(i)->ResetMethod(slot);
    }
    for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
        chrom.GetSingleTherm(i)->ResetMethod(slot);
    }
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        chrom.GetRegulator(i)->ResetProgram(slot);
    }
    ResetExtDevMethods(chrom);
}

void ResetExtDevMethods(CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        chrom.GetExtDev(i)->ResetMethod(METHOD_SLOT_WORK);
    }
}
