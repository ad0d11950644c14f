// A two-digit date brought into range.
#include "base/ClampDate.h"

void ClampDate(uint8_t& day, uint8_t& month, uint8_t& year) {
    if (day > 31) {
        day = 31;
    }
    if (day == 0) {
        day = 1;
    }
    // Month 12 stays as it is, and 13 and up become 12.
    if (month > 11) {
        month = 12;
    }
    if (month == 0) {
        month = 1;
    }
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) {
        day = 30;
    }
    if (year > 99) {
        year = 99;
    }
    // Leap years go by the two-digit year alone, so 30 February of year 24 becomes the 29th and of
    // year 23 the 28th; year 0 counts as leap.
    if (month == 2) {
        const uint8_t last = year % 4 == 0 ? 29 : 28;
        if (day > last) {
            day = last;
        }
    }
}
