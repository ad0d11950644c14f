// Firmware programming: a board's image through its loader, and the unit's own image into its flash partition.
#pragma once

#include <cstdint>
#include <vector>

class CDevice;
class CPanel;

// Programs one board from the upload (mode 2, after checking the image is for it) or, in mode 0, from its
// "/root/" file; the outcome goes to the command result.
void IntModuleProgramming(CPanel& panel, CDevice* board, uint8_t mode);
// Copies the unit's own image into the flash partition: source 0 "/mnt/usb/Image.pm3" as the card's worker
// read it (`stickImage`, null when it could not be had), any other the upload. 1 when the whole image was
// written and read back equal; the caller then reboots.
uint8_t DownLoadProgramToDataFlash(CPanel& panel, uint8_t source, const std::vector<uint8_t>* stickImage = nullptr);
