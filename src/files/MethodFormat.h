// The text format of a method file: its name, the writer and the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CChromatograph;
class CPanel;
class IniWriter;
class MethodParams;

// The method name of a method file's text: the last "Name" key of its "[METHOD]" section; empty when none.
std::string MethodNameInText(std::string_view content);

// The text of a method file: header with the method name, then one section per element, written from
// method slot `slot`.
std::string MethodFileText(const std::string& name, CChromatograph& chromatograph, CPanel& panel,
                           MethodParams& params, uint8_t slot);

// Applies a method file's text to method slot `slot` of the elements it names.
void ReadMethodFromFile(std::string_view content, CChromatograph& chromatograph, MethodParams& params,
                        uint8_t slot);

// The sections of the external devices, which follow the element sections.
void WriteExtDevSections(IniWriter& writer, CChromatograph& chromatograph, MethodParams& params, uint8_t slot);
// Applies the external-device sections to method slot `slot`: all of them, or only those of the device on
// port `port`.
constexpr uint16_t kAllPorts = 0xFFFF;
void ReadPeriferyMethodFromFile(std::string_view content, CChromatograph& chromatograph, MethodParams& params,
                                uint8_t slot, uint16_t port);
