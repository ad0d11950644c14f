// Where the detector data files lie on the card: the data saver writes them, the PCs' restore reads them back.
#pragma once

constexpr const char* kDetectorDataDir = "/mnt/mmc/Data/";
