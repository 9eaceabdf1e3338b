// Collector of the TRANPROP table.
#pragma once

#include "collectors/kx3collector.h"

class SimpleJNI;

// Keyed by the policy group's name and id, the policy's id, the relation map
// and the agent's id, all required; a property collector.
class kx3_tranprop_agent : public kx3_tranprop_base {
public:
    enum KeyNumber { PolicyGroupName, PolicyGroupId, PolicyId, RelationMapId, AgentId, NumKeys };  // declaration order

    kx3_tranprop_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_tranprop_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();
    // PROPERTY and VALUE of the record for the property order, from row 0 of
    // the bridge's current result or from the keys.
    int setValue(kx3_tranprop_data_t* record, int order, SimpleJNI* bridge);

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
