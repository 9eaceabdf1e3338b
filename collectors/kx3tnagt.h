// Collector of the TRANNAME table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group's name and id, the policy's id and the agent's
// id, all required.
class kx3_tranname_agent : public kx3_tranname_base {
public:
    enum KeyNumber { PolicyGroupName, PolicyGroupId, PolicyId, AgentId, NumKeys };  // declaration order

    kx3_tranname_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_tranname_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
