// Entries a PC may send, applied to a small instrument: each input is one received frame body, parsed into
// entries and handed to the handler of received entries as if from a PC connection. Whatever the names,
// numbers, prefixes and values, the handler finishes and stays inside the model; writes and uploads land only
// under the data directory of the simulated unit.
//
// Every input starts on the instrument as built. Building it costs far more than an input, so it is kept from
// one input to the next and built again, on an emptied data directory, only after an input that could have
// changed it: one with an entry the handler acts on the model with (a method, configuration or command entry
// for a board, the instrument or an element the model holds). A data entry reaches only the upload, which
// every input opens afresh.
// Not 1000 inputs/s: an entry reaches so much of the library that libFuzzer's coverage count costs most of an input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/Aux.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "instrument/FileTransfer.h"
#include "instrument/Panel.h"
#include "protocol/CompTextRecord.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/BusDevice.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "platform/sim/SimThreads.h"
#include "protocol/CadrCollect.h"
#include "protocol/CompProtocolHandler.h"
#include "protocol/KeyStrings.h"
#include "protocol/ParamDictionary.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"
#include "services/RemoveList.h"

namespace {

// The unit's data directory, emptied before every build so one input's files do not steer the next, and
// removed when the fuzzer ends. The path is never destroyed: the removal at exit still reads it.
const std::filesystem::path& DataRoot() {
    static const std::filesystem::path& root = *[] {
        auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("fuzz_comp_protocol_handler_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(DataRoot(), ignored);
        });
        return path;
    }();
    return root;
}

// Removes what the directory holds but not the directory: on a disk file system making and removing a
// directory costs milliseconds, looking into an empty one microseconds.
void EmptyDataRoot() {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(DataRoot())) {
        std::filesystem::remove_all(entry.path());
    }
}

// Two channels; a tap fed by a two-channel regulator and heated by a thermostat; a flame and a thermal
// conductivity detector on their amplifier boards; an injector fed by a vaporizer through an in-port; a
// valve; one board of every other kind.
struct Instrument {
    Instrument()
        : files(DataRoot().string()),
          board(ticks, files, 1704067200),
          signals(board, systemClock) {
        clock.SetPlatform(ticks, threads);
        clock.SetBase(1000);
        TakeSpares();
        panel.Wiring().devNames = &names;
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &clock;
        panel.Wiring().removeList = &removed;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().extSignals = &signals;
        panel.Wiring().fileSystem = &files;
        panel.SetChannelCount(2);

        auto* thermostat = fuzzsupport::Make<CThermostat>(TYPE_THERM);
        chrom.AddThermostat(thermostat);
        auto* regulator = fuzzsupport::Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
        regulator->SetChannelCount(2);
        chrom.AddRegulator(regulator);
        regulator->GetGasChannel(0).SetUniqueNumber(900);
        regulator->GetGasChannel(1).SetUniqueNumber(901);
        auto* tap = fuzzsupport::Make<CTap>(TYPE_TAP);
        tap->SetRegulator(0, regulator);
        tap->SetThermostat(thermostat);
        chrom.AddTap(tap);
        chrom.AddClapan(fuzzsupport::Make<CClapan>(TYPE_CLAPAN));

        AddBoard(std::make_unique<CAmplifier>(bus, 0, busMutex, &hub), kBoardAmplifier, 71, 0);
        CDetector* fid = CreateDetector(DET_FID).release();
        fid->SetUniqueNumber(71);
        fid->SetThermostat(thermostat);
        chrom.AddDetector(fid);
        AddBoard(std::make_unique<CAmplifier>(bus, 0, busMutex, &hub), kBoardAmplifier, 72, 1);
        CDetector* tcd = CreateDetector(DET_TCD).release();
        tcd->SetUniqueNumber(72);
        tcd->SetRegulator(2, regulator);
        chrom.AddDetector(tcd);

        auto* vaporizer = fuzzsupport::Make<CVaporizer>(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        auto* inPort = fuzzsupport::Make<CInPort>(TYPE_INPORT);
        inPort->SetVaporizer(vaporizer);
        chrom.AddInPort(inPort);
        auto* injector = fuzzsupport::Make<CInjector>(TYPE_INJ, 1);
        injector->SetInPort(inPort);
        chrom.AddInjector(injector);

        AddBoard(std::make_unique<CPowerModule>(bus, 0, busMutex, &hub), kBoardPowerModule, 73, 0);
        AddBoard(std::make_unique<CGasModule>(bus, 0, busMutex, hub), kBoardGasModule, 74, 0);
        auto regulatorBoard = std::make_unique<CFuncRegulator>(bus, 0, busMutex, hub);
        regulatorBoard->SetBoardNumber(1);
        AddBoard(std::move(regulatorBoard), kBoardFuncRegulator, 75, 0);
        AddBoard(std::make_unique<CAux>(bus, 0, busMutex, &hub), kBoardAux, 76, 0);
    }

    // What costs most to build goes back for the next build: the dictionaries, which only the start-up fills,
    // and the file transfers with their 5 MiB receive buffer.
    ~Instrument() {
        Spares& spare = Spare();
        spare.names = std::move(names);
        spare.params = std::move(params);
        spare.transfers = std::move(panel.Transfer());
        spare.filled = true;
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    struct Spares {
        NameDictionary names;
        ParamDictionary params;
        FileTransfer transfers;
        bool filled = false;
    };
    static Spares& Spare() {
        static Spares spare;
        return spare;
    }
    void TakeSpares() {
        Spares& spare = Spare();
        if (!spare.filled) {
            RegisterDevTextNames(names);
            RegisterParamDescriptors(params);
            return;
        }
        names = std::move(spare.names);
        params = std::move(spare.params);
        panel.Transfer() = std::move(spare.transfers);
        spare.filled = false;
    }

    // Opens an upload for the input's connection (1-3: that PC's; else no PC's) on the transfers as a new
    // instrument has them, keeping the receive buffer: whatever the last input's data entries left, only the
    // bytes below the received size are ever read.
    void OpenUpload(uint16_t connection) {
        FileTransfer& transfers = panel.Transfer();
        transfers.SetTransferRunning(false);
        transfers.ProgBuffer();  // closes an upload and clears the acknowledgement
        transfers.ClearSendBuffer();
        transfers.ClearSendReady();
        FUZZ_CHECK(transfers.PrepareBuffer(CPanel::GetCompOfSource(connection)));
    }

    void AddBoard(std::unique_ptr<CDevice> device, uint16_t kind, uint32_t unique, uint32_t equal) {
        device->SetType(kind);
        device->SetBoardUniqueNumber(unique);
        device->SetEqualNumber(equal);
        boards.push_back(std::move(device));
    }

    platform::sim::ManualClock ticks{1000000};
    platform::sim::SimThreads threads;
    platform::sim::SimSystemClock systemClock{ticks};
    platform::DirectoryFileSystem files;
    platform::sim::SimSignalsBoard board;
    CExtSignals signals;
    platform::AbsentBusDevice bus;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CAdapter hub;
    ClockThread clock;
    DeviceList boards;
    CChromatograph chrom;
    NameDictionary names;
    ParamDictionary params;
    CPanel panel;
    // What a removal takes out of the model; without it the panel keeps a removed element for good. Emptied
    // first, while the model its elements pointed into still stands.
    RemoveList removed;
};

// Whether the handler could change the model or the files with the entry: only a PC connection's entries of
// these classes for a device it finds reach them. The handler may drop a three-letter prefix before it looks
// the parameter name up.
bool MayChangeInstrument(CPanel& panel, const ParamDictionary& params, const CompTextRecord& record,
                         uint16_t connection) {
    if (connection < 1 || connection > kComputerCount) {
        return false;
    }
    if (!CompProtocolHandler::IsFixedDeviceName(record.DevName) &&
        CPanel::GetElementByDevName(panel.GetDevNames(), *panel.GetChrom(), record.DevName,
                                    static_cast<uint32_t>(record.DevNumber)) == nullptr) {
        return false;
    }
    const auto acts = [&](std::string_view name) {
        switch (GetParamClass(params, name)) {
            case PARAM_CLASS_METHOD:
            case PARAM_CLASS_CONFIG:
            case PARAM_CLASS_COMMAND:
                return true;
            default:
                return false;
        }
    };
    const std::string_view name = record.ParamName;
    return acts(name) || (name.size() >= KeyStrings::kThermPrefix.size() &&
                          acts(name.substr(KeyStrings::kThermPrefix.size())));
}

std::unique_ptr<Instrument>& KeptInstrument() {
    static std::unique_ptr<Instrument> kept;
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size < 1) {
        return 0;
    }
    std::unique_ptr<Instrument>& instrument = KeptInstrument();
    if (instrument == nullptr) {
        EmptyDataRoot();
        instrument = std::make_unique<Instrument>();
    }
    // The first byte picks the connection, 0 and 4 (no PC) included; the rest is the body.
    const auto connection = static_cast<uint16_t>(data[0] % 5);
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    instrument->OpenUpload(connection);
    const CompProtocolHandler handler(instrument->panel, instrument->names, instrument->params);
    bool changed = false;
    ParseCompDataFrame(body, connection, [&](const CompTextRecord& record, uint16_t from) {
        changed = changed || MayChangeInstrument(instrument->panel, instrument->params, record, from);
        handler(record, from);
    });

    FUZZ_CHECK(instrument->panel.Transfer().GetRecvSize() <= CPanel::kRecvBufferSize);
    if (changed) {
        instrument.reset();  // the next input builds it again
    }
    return 0;
}
