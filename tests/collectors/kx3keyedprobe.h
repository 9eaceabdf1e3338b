// Test helper: a keyed collector on the PCYPROP row record. It takes the keys
// PCYGRPID and PCYID from the request, refuses to sample without them, and
// hands them to its Java class with setFilters; result columns 1, 3 and 4
// fill VALUE, PCYGRPID and PCYID, column 2 PROPERTY.
#pragma once

#include "collectors/kx3frame.h"
#include "collectors/kx3keys.h"
#include "tables/kx3tables.h"

class KeyedProbe : public kx3_pcyprop_base {
public:
    KeyedProbe(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~KeyedProbe() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    const char* GroupKey() const { return pcygrpid_; }
    const char* PolicyKey() const { return pcyid_; }

private:
    friend struct KeyedProbeRequest;
    char* pcygrpid_ = nullptr;
    char* pcyid_ = nullptr;
};

// Registers the probe as table "KX3KEYPROBE" (columns of PCYPROP).
class KeyedProbeManager : public TableManager {
public:
    KeyedProbeManager() : TableManager("KX3", "KX3KEYPROBE") {}
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override;
};
