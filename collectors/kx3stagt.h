// Collector of the PCYSTATUS table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group's name and id, both required.
class kx3_pcystatus_agent : public kx3_pcystatus_base {
public:
    enum KeyNumber { PolicyGroupName, PolicyGroupId, NumKeys };  // declaration order

    kx3_pcystatus_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcystatus_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
