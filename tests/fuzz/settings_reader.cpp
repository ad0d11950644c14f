// Settings files as a USB stick may bring them, read into a unit with its signals board, network and
// method and language folders. The reader finishes on any text; what it leaves behind is always something
// the unit can keep: interface and gateway texts in dotted form, a language file of the language folder,
// method names of existing method files, a serial number without control bytes, and a settings file
// written afterwards holds exactly its twenty lines.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "base/Ipv4Text.h"
#include "bus/ExtSignals.h"
#include "files/MethodFiles.h"
#include "files/SettingsFile.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "platform/FileSystem.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "platform/sim/SteppingClock.h"

namespace {

struct SettingsUnit {
    SettingsUnit() : root(MakeRoot()), files(root), boardFiles(root) {
        // The board keeps its EEPROM in memory only: saving it after every word written, with a flush to the
        // disk, would cost more than the rest of an input.
        boardFiles.SetWriteProtected(true);
        files.MakeDirectories("/root/Langs");
        files.ReplaceFile("/root/Langs/eng.ini", "[LANGUAGE]\nName=English\n");
        files.MakeDirectories("/mnt/usb/SETTINGS");
        files.MakeDirectories(kMethodsDir);
        files.ReplaceFile(std::string(kMethodsDir) + "3", "[METHOD]\nName=Three\n");
        signals.SetPauseClock(pauses, stop);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().fileSystem = &files;
        panel.Wiring().network = &network;
        panel.Wiring().extSignals = &signals;
    }
    ~SettingsUnit() { std::filesystem::remove_all(root); }
    static std::string MakeRoot() {
        char tmpl[] = "/tmp/fuzz-settings-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        FUZZ_CHECK(made != nullptr);
        return made;
    }

    std::string root;
    platform::DirectoryFileSystem files;
    platform::DirectoryFileSystem boardFiles;
    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimSystemClock systemClock{ticks};
    platform::sim::SimSignalsBoard board{ticks, boardFiles, 1704067200};
    platform::sim::SteppingClock pauses;
    platform::StopToken stop;
    CExtSignals signals{board, systemClock};
    platform::sim::SimNetwork network;
    CChromatograph chrom;
    CPanel panel;
};

bool IsDotted(const std::string& text) {
    uint32_t value = 0;
    return text.empty() || ParseDottedQuad(text, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    static SettingsUnit unit;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    {
        // A plain write: the reader is what is fuzzed, not the card.
        std::ofstream stick(unit.root + "/mnt/usb/SETTINGS/1.ini", std::ios::binary | std::ios::trunc);
        stick.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    FUZZ_CHECK(ReadSettingsFromFile(unit.files, unit.panel, "/mnt/usb/SETTINGS/1.ini"));

    for (uint8_t i = 0; i < 4; ++i) {
        FUZZ_CHECK(IsDotted(unit.panel.Addresses().GetInterfaceAddressText(i)));
    }
    FUZZ_CHECK(IsDotted(unit.panel.Addresses().GetGateway()));
    const std::string language = unit.panel.Settings().GetLanguageFile();
    FUZZ_CHECK(language == "rus.ini" || language == "eng.ini");
    for (const std::string& name : {unit.chrom.GetAutoLoadMethodName(), unit.chrom.GetBlowingMethodName()}) {
        FUZZ_CHECK(name.empty() || name == "Three");
    }
    for (char c : unit.signals.GetSerialNumber()) {
        FUZZ_CHECK(c == '\0' || static_cast<unsigned char>(c) >= 0x20);
    }
    const std::string written = SettingsFileText(unit.chrom, unit.panel);
    size_t lines = 0;
    for (char c : written) {
        lines += c == '\n' ? 1 : 0;
    }
    // The service code has a line of its own only when the file set another than the built-in one.
    const bool ownServiceCode = unit.panel.Settings().GetServiceCode() != UnitSettings::kDefaultServiceCode;
    FUZZ_CHECK(lines == (ownServiceCode ? 21u : 20u));
    return 0;
}
