// The program's entry: runs the agent and ends with status 0 once the
// framework has stopped, whatever status it returned.
#include "agent/kx3build.h"
#include "agent/kx3main.h"
#include "ras1.h"

int main(int argc, char** argv) {
    static RAS1_EPB epb("kx3main", "main", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    CtMain(argc, argv);

    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, 0);
    return 0;
}
