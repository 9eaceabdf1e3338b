// Test helper: registers the 38 tables the way the agent does, through the
// framework running the agent's loader.
#pragma once

#include "agent/kx3main.h"
#include "hoa.h"

inline int LoadAllTables() {
    HOA_RegisterAgentLoader(LoadAgents);
    return hoa::RunLoader();
}
