// How the method files read and write values: through the same parameter access the PCs use.
#pragma once

#include <cstdint>
#include <string>

#include "services/ParamAddress.h"

class CPanel;

// The source word of the method reader for the programme, switch and in-port keys: with it a programme
// setter lengthens the programme to the step it is given.
constexpr uint16_t kMethodFileSource = 6;

// How the method files read and write parameter values: through the panel's parameter access, which
// answers and takes the same texts as for a PC. Reads are made with source 0.
class MethodParams {
public:
    virtual ~MethodParams() = default;
    virtual std::string Get(const ParamAddress& address) = 0;
    // A value in text form.
    virtual void Set(const ParamAddress& address, const std::string& text, uint16_t source) = 0;
    // A value in byte form: setters that take one byte read it as the number itself.
    virtual void SetByte(const ParamAddress& address, uint8_t value, uint16_t source) = 0;
};

// The panel's parameter access for the method files.
class PanelMethodParams : public MethodParams {
public:
    explicit PanelMethodParams(CPanel& panel) : panel_(panel) {}
    std::string Get(const ParamAddress& address) override;
    void Set(const ParamAddress& address, const std::string& text, uint16_t source) override;
    void SetByte(const ParamAddress& address, uint8_t value, uint16_t source) override;

private:
    CPanel& panel_;
};
