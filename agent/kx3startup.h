// Start-up of the agent: file names, identity, environment, configuration
// file and passwords, in the order CtMain runs them.
#pragma once

#include <cstddef>

// KX3_MsgFileName from KX3_MSG_FILE_NAME (default "kx3msg.log"), always
// relative to the working directory.
void prepareMsgFileName();
// The two history file names, relative to the working directory.
void prepareHistFileName();
// Identity, environment, configuration file and the Java virtual machine.
// Returns with the settings filled, or ends the process with status 1.
void prepare_startup(int argc, char** argv);

// The pieces of prepare_startup that read settings. Each traces its error
// and returns false on a fatal condition; prepare_startup then ends the
// process.

// Java home, class path and the configuration file's path.
bool kx3ReadEnvironment();
// The configuration file named by KX3_ConfigPath, with the three passwords.
bool kx3ReadConfiguration();

// Takes an advisory lock on kx3LockFileName ("./kx3agent.lock"), held for
// the life of the process. False, with an error record, when another agent
// holds it; a lock file that cannot be made is reported and not fatal.
extern const char* const kx3LockFileName;
bool kx3LockWorkingDirectory();
// An error record when the password key file can be read by others.
void kx3CheckKeyFile();

// The agent name for a host's node name: the part before the first '.',
// cut to 24 characters; "$UNKNOWN$" when that leaves nothing. out holds
// size bytes and is always terminated.
void kx3AgentNameFromNodeName(const char* nodeName, char* out, size_t size);

// Copies value into a setting of size bytes, terminated. A value that does
// not fit is cut at the field and traced at error level under name (never
// with the value, which may be a password). Returns false when cut.
bool kx3CopySetting(char* setting, size_t size, const char* value, const char* name);
