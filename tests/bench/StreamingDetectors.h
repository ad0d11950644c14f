#pragma once

// Three detectors that stream at the fastest sampling code, and their sample queues of one PC connection
// filled to the brim: the signal load the sending thread sees at its worst.
#include <array>

#include "model/Chromatograph.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"

namespace benchrig {

inline std::array<CDetector*, 3> AddStreamingDetectors(CChromatograph& chrom) {
    const uint16_t subtypes[] = {DET_FID, DET_TCD, DET_FID};
    std::array<CDetector*, 3> detectors{};
    for (uint8_t i = 0; i < 3; ++i) {
        auto* detector = new CDetector();
        detector->SetType(TYPE_DET);
        detector->SetSubType(subtypes[i]);
        detector->SetDetectorNumber(i);
        detector->SetFrequency(5);
        detector->SetUseFilter(1);
        chrom.AddDetector(detector);
        detectors[i] = detector;
    }
    return detectors;
}

inline void FillSampleQueues(const std::array<CDetector*, 3>& detectors, uint8_t connection) {
    for (CDetector* detector : detectors) {
        while (detector->GetRawSampleCount(connection) < DetectorSamples::kQueueCapacity) {
            SampleRecord record;
            record.value = static_cast<float>(detector->GetRawSampleCount(connection));
            detector->AddSample(record, record.value);
        }
    }
}

}  // namespace benchrig
