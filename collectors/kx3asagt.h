// Collector of the PCYAGTSTAT table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group's name and id and the policy's id, all required.
class kx3_pcyagtstat_agent : public kx3_pcyagtstat_base {
public:
    enum KeyNumber { PolicyGroupName, PolicyGroupId, PolicyId, NumKeys };  // declaration order

    kx3_pcyagtstat_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcyagtstat_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
