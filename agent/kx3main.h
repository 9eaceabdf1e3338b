// The agent's entry and the table loader the framework calls.
#pragma once

// Runs the agent: exit handler, start-up, then the framework's main routine
// zelmain until it stops. Returns zelmain's status.
int CtMain(int argc, char** argv);

// Sets the agent's affinities and registers the 38 tables, in a fixed
// order. Called once by the framework inside zelmain; always returns 0.
int LoadAgents();

// The affinities, in the order they are set.
extern const char* const kx3_affinities[3];
