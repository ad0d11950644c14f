#include "files/MethodFiles.h"

#include <sys/stat.h>

#include "base/TextUtils.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

void CleanMethodFile(const platform::FileSystem& files, const std::string& fileName) {
    platform::Con().Print("RUN: CleanMethodFile\n");
    struct stat st {};
    const auto dir = files.Resolve(kMethodsDir);
    if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        platform::Con().Printf("1\nОшибка при открытии каталога %s\n", kMethodsDir);
        return;
    }
    const std::string path = std::string(kMethodsDir) + fileName;
    const auto host = files.Resolve(path);
    // Only a file that is there is rewritten, and only inside the methods directory.
    if (!IsBareFileName(fileName) || !host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !files.ReplaceFile(path, "[METHOD]\nName=" + fileName + "\n\n")) {
        platform::Con().Print("int file_handle: File not opened\n");
        return;
    }
    platform::Con().Print("CleanMethodFile: Finished\n");
}
