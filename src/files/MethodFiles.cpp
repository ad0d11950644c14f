#include "files/MethodFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "files/DirectoryListing.h"
#include "files/IniText.h"
#include "files/IniWriter.h"
#include "files/MethodFormat.h"
#include "files/MethodIndex.h"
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
        std::string content;
        // A folder or a file that cannot be read stays in the list under its file name, without a method name.
        entries.push_back({fileName, ReadMethodText(files, fileName, content) ? MethodNameInText(content) : std::string()});
    }
    return entries;
}

namespace {

// The card read afresh, for the start-up and the tests; a running unit asks its own index.
std::unique_ptr<MethodIndex> ScannedIndex(const platform::FileSystem& files) {
    auto index = std::make_unique<MethodIndex>();
    index->Rescan(files);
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
    if (std::string match = index.FileOfName(name); !match.empty()) {
        fileName = match;
        return true;
    }
    for (unsigned n = 1; n <= kMaxMethodFiles; ++n) {
        const std::string candidate = std::to_string(n);
        if (!index.HasFile(candidate)) {
            fileName = candidate;
            return true;
        }
    }
    platform::Con().Printf("Method don't saved: the files 1 to %u all hold other methods\n", kMaxMethodFiles);
    return false;
}

bool MethodFileForName(const platform::FileSystem& files, const std::string& name, std::string& fileName) {
    if (!ListDirectory(files, kMethodsDir).opened) {
        PrintOpenError(nullptr);
        return false;
    }
    return MethodFileForName(*ScannedIndex(files), name, fileName);
}

bool DeleteMethod(const platform::FileSystem& files, const CPanel& panel, size_t index) {
    MethodIndex& methods = panel.GetMethodIndex();
    // The position names the file the lists showed there.
    if (const std::string fileName = methods.FileAt(index); !fileName.empty()) {
        const std::string host = HostPath(files, fileName);
        if (host.empty() || (std::remove(host.c_str()) != 0 && errno != ENOENT)) {
            return false;
        }
        methods.Removed(fileName);
    }
    platform::Con().Print("ReadMethod: Finished\n");
    return panel.IsSDCardError() == 0;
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

bool DeleteConfigFromSD(const platform::FileSystem& files, MethodIndex& methods) {
    const DirectoryListing listing = ListDirectory(files, kMethodsDir);
    if (!listing.opened) {
        return false;
    }
    methods.Clear();
    for (const std::string& fileName : listing.names) {
        if (const std::string host = HostPath(files, fileName); !host.empty()) {
            std::remove(host.c_str());
        }
    }
    if (const auto config = files.Resolve(kConfigFile)) {
        std::remove(config->c_str());
    }
    platform::Con().Print("DeleteConfigFromSD: Finished\n");
    return true;
}

bool SaveMethod(const platform::FileSystem& files, std::string name, uint8_t slot, CPanel& panel,
                MethodParams& params, std::string& fileName) {
    // The name becomes a line of the file: without control bytes, and cut as the file will hold it, so a second
    // save of the same long name finds the file of the first.
    name = IniWrittenValue(kMethodNameKey, name);
    platform::Con().Print("SaveMethod:RUN methodName = " + name + "\n");
    if (name.empty()) {
        name = "new";
    }
    // A fresh card has no methods directory yet: the first save makes it.
    std::string chosen;
    if (!MethodsDirReady(files) || !MethodFileForName(panel.GetMethodIndex(), name, chosen)) {
        return false;
    }
    platform::Con().Print("methodfilename " + chosen + "\n");
    fileName = chosen;
    if (panel.GetChrom() == nullptr) {
        platform::Con().Print("Method don't saved: Data empty\n");
        return false;
    }
    if (!WriteIniFile(files, panel, kMethodsDir, MethodPath(chosen),
                      MethodFileText(name, *panel.GetChrom(), panel, params, slot), kFileNotOpened)) {
        return false;
    }
    panel.GetMethodIndex().Changed(chosen, name);
    return true;
}

void CleanMethodFile(const platform::FileSystem& files, MethodIndex& methods, const std::string& fileName) {
    platform::Con().Print("RUN: CleanMethodFile\n");
    struct stat st {};
    const auto dir = files.Resolve(kMethodsDir);
    if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        PrintOpenError("1");
        return;
    }
    const std::string host = HostPath(files, fileName);
    // Only a file that is there is rewritten, and only inside the methods directory.
    IniWriter header;
    header.Section("METHOD");
    header.Key(kMethodNameKey, fileName);
    header.End();
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !files.ReplaceFile(MethodPath(fileName), header.Text())) {
        platform::Con().Printf("%s\n", kFileNotOpened);
        return;
    }
    methods.Changed(fileName, fileName);
    platform::Con().Print("CleanMethodFile: Finished\n");
}

void ReadMethod(const platform::FileSystem& files, const std::string& fileName, CChromatograph& chromatograph,
                CPanel& panel, MethodParams& params) {
    platform::Con().Printf("ReadMethod: Run %zu\n", fileName.size());
    if (fileName.empty()) {
        platform::Con().Printf("6\nДлина имени файла 0 %s\n", kMethodsDir);
        return;
    }
    if (!ListDirectory(files, kMethodsDir).opened) {
        PrintOpenError("6");
        return;
    }
    if (fileName == "." || fileName == "..") {
        platform::Con().Print("7\nReadMethod compare " + fileName + "\n");
        return;
    }
    ResetMethodSlot(chromatograph, METHOD_SLOT_WORK);
    std::string content;
    if (!ReadMethodText(files, fileName, content)) {
        return;
    }
    ReadMethodFromFile(content, chromatograph, params, METHOD_SLOT_WORK);
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        panel.SyncChannelPrelaunch(chromatograph.GetChannel(i));
    }
    platform::Con().Print("ReadMethod: Finished\n");
}

void ReadMethodByIndex(const platform::FileSystem& files, size_t index, CChromatograph& chromatograph,
                       CPanel& panel, MethodParams& params, uint8_t slot) {
    ResetMethodSlot(chromatograph, slot);
    // The position names the file the lists showed there.
    std::string content;
    if (const std::string fileName = panel.GetMethodIndex().FileAt(index);
        !fileName.empty() && ReadMethodText(files, fileName, content)) {
        ReadMethodFromFile(content, chromatograph, params, slot);
    }
    platform::Con().Print("ReadMethod: Finished\n");
}

void ReadPeriferyMethod(const platform::FileSystem& files, const std::string& fileName,
                        CChromatograph& chromatograph, MethodParams& params, uint16_t port) {
    platform::Con().Print("ReadPeriferyMethod: RUN  methodName " + fileName + "\n");
    if (fileName.empty()) {
        platform::Con().Printf("Недопустимое имя файла %s\n", kMethodsDir);
        return;
    }
    if (!ListDirectory(files, kMethodsDir).opened) {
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
    std::string content;
    if (!ReadMethodText(files, fileName, content)) {
        platform::Con().Print("ReadPeriferyMethod: Finished false\n");
        return;
    }
    ReadPeriferyMethodFromFile(content, chromatograph, params, METHOD_SLOT_WORK, port);
    if (device != nullptr) {
        for (uint8_t slot : {METHOD_SLOT_COMP1, METHOD_SLOT_COMP2, METHOD_SLOT_COMP3}) {
            device->CopyMethod(slot, METHOD_SLOT_WORK);
        }
    }
    platform::Con().Print("ReadPeriferyMethod: Finished\n");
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
