// The program's entry: runs the agent and ends with status 0 once the
// framework has stopped, unless the console's answers were lost.
#include "agent/kx3build.h"
#include "agent/kx3main.h"
#include "hoa.h"
#include "ras1.h"

int main(int argc, char** argv) {
    static RAS1_EPB epb("kx3main", "main", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    // Answers nobody received are not a success: that status is passed on.
    int status = CtMain(argc, argv) == HOA_EXIT_OUTPUT_LOST ? HOA_EXIT_OUTPUT_LOST : 0;

    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, status);
    return status;
}
