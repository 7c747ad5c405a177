// The CPU descriptor class that RovikIF exports to hosts.
//
// A host allocates descriptors itself (on its stack, as members), so the field order and
// the order of the virtual operations below are part of the library's binary interface.
// Do not reorder, insert or remove members.
#ifndef ROVIKIF_ROVIKCPUINFO_H
#define ROVIKIF_ROVIKCPUINFO_H

#include "rovikif/rovikif_export.h"

#include <string>

namespace Veko {
namespace Kalm {
namespace Rovik {

// Abstract interface of a processor descriptor: no data and no virtual destructor, so its
// virtual table holds exactly the three operations below. The destructor is protected so
// that nobody deletes a descriptor through this interface.
class ROVIKIF_API CpuInfo {
  public:
    virtual int GetProcessorID() const = 0;
    virtual int GetType() const = 0;
    virtual int GetLabel(char* buffer, unsigned int size) const = 0;

  protected:
    CpuInfo() = default;
    CpuInfo(const CpuInfo&) = default;
    CpuInfo& operator=(const CpuInfo&) = default;
    ~CpuInfo() = default;
};

// A processor described by four numbers, a flag and a label. The processor identifier is
// computed on every request; the type code once, by the six-argument constructor.
class ROVIKIF_API RovikCpuInfo : public CpuInfo {
  public:
    // All numbers 0, the flag false and the label empty: the same descriptor as
    // RovikCpuInfo(0, 0, 0, 0, false, <empty label>).
    RovikCpuInfo();
    // Copies through RovikCpuInfo::Copy, called directly.
    RovikCpuInfo(const RovikCpuInfo& other);
    // Stores the values (the label is copied, the caller's string is left as it is) and
    // computes the type code. Can throw std::bad_alloc.
    RovikCpuInfo(int series, int model, int variant, int extra, bool flag, std::string& label);

    // Copies through the virtual Copy, so that an override in a derived class takes part.
    // Can throw std::bad_alloc; the descriptor is then left unchanged.
    RovikCpuInfo& operator=(const RovikCpuInfo& other);

    // The processor identifier of these numbers. extra plays no part.
    static int GenProcessorID(int series, int model, int variant, int extra);

    int GetProcessorID() const override;
    int GetType() const override;
    // Copies the label and a terminating NUL into buffer and returns 0, or returns -1 and
    // writes nothing when buffer is null or size is less than the label's length plus one.
    int GetLabel(char* buffer, unsigned int size) const override;

    virtual ~RovikCpuInfo();
    // Assigns the label to text and returns 0. Can throw std::bad_alloc.
    virtual int GetLabel(std::string& text) const;

  protected:
    // Assigns series, model, variant, type, flag, label and extra, in this order, from
    // other; the type is copied, not recomputed. Assigning a descriptor to itself changes
    // nothing. Can throw std::bad_alloc, before any field has changed.
    virtual void Copy(const RovikCpuInfo& other);

  private:
    int series;
    int model;
    int variant;
    int type;
    int extra;
    bool flag;
    std::string label;
};

} // namespace Rovik
} // namespace Kalm
} // namespace Veko

#endif // ROVIKIF_ROVIKCPUINFO_H
