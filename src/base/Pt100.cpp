// The Pt100 resistance table and its interpolation into degrees.
#include "base/Pt100.h"

// IEC 60751 reference values (R0 = 100 ohm, A = 3.9083e-3, B = -5.775e-7, C = -4.183e-12 below 0 °C), rounded
// to 0.01 ohm, in milliohms; one row per 100 °C.
const uint32_t kPt100Milliohms[kPt100Points] = {
    18520,  22830,  27100,  31340,  35540,  39720,  43880,  48000,  52110,  56190,   // -200 .. -110 °C
    60260,  64300,  68330,  72330,  76330,  80310,  84270,  88220,  92160,  96090,   // -100 .. -10 °C
    100000, 103900, 107790, 111670, 115540, 119400, 123240, 127080, 130900, 134710,  //    0 ..  90 °C
    138510, 142290, 146070, 149830, 153580, 157330, 161050, 164770, 168480, 172170,  //  100 .. 190 °C
    175860, 179530, 183190, 186840, 190470, 194100, 197710, 201310, 204900, 208480,  //  200 .. 290 °C
    212050, 215610, 219150, 222680, 226210, 229720, 233210, 236700, 240180, 243640,  //  300 .. 390 °C
    247090, 250530, 253960, 257380, 260780, 264180, 267560, 270930, 274290, 277640,  //  400 .. 490 °C
    280980, 284300, 287620, 290920, 294210, 297490, 300750, 304010, 307250, 310490,  //  500 .. 590 °C
    313710,                                                                          //  600 °C
};

float SensorCodeToTemperature(uint32_t milliohms) {
    if (milliohms >= kPt100Milliohms[kPt100Points - 1]) {
        return static_cast<float>(kPt100FirstDegrees + kPt100StepDegrees * (kPt100Points - 1));
    }
    // The segment [i, i + 1] that holds the resistance; below the table the first one.
    int low = 0;
    int high = kPt100Points - 1;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (kPt100Milliohms[mid] <= milliohms) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const double r0 = kPt100Milliohms[low];
    const double r1 = kPt100Milliohms[low + 1];
    const double degrees = kPt100FirstDegrees + kPt100StepDegrees * low +
                           kPt100StepDegrees * (static_cast<double>(milliohms) - r0) / (r1 - r0);
    return static_cast<float>(degrees);
}
