// Collector of the PCYGRPPROP table.
#pragma once

#include "collectors/kx3collector.h"

class SimpleJNI;

// Keyed by the policy group's id, required; a property collector.
class kx3_pcygrpprop_agent : public kx3_pcygrpprop_base {
public:
    enum KeyNumber { PolicyGroupId, NumKeys };  // declaration order

    kx3_pcygrpprop_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcygrpprop_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();
    // PROPERTY and VALUE of the record for the property order, from row 0 of
    // the bridge's current result.
    int setValue(kx3_pcygrpprop_data_t* record, int order, SimpleJNI* bridge);

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
