// Process-wide settings, written once by start-up on the main thread before
// zelmain runs and read without a lock afterwards. Text settings are
// terminated; the array size counts the terminator.
#pragma once

#include <cstdint>

constexpr int KX3_PATH_SIZE = 4095;
constexpr int KX3_TEXT_SIZE = 512;
constexpr int KX3_URL_SIZE = 1024;

// Load-time values of the settings that the configuration can change.
#define KX3_DEFAULT_WS_HOST "localhost"  // the management server on this machine
#define KX3_DEFAULT_WS_PORT "9446"
#define KX3_WS_PATH "/ostr/services/DAV"
#define KX3_DEFAULT_OSTR_URL "http://" KX3_DEFAULT_WS_HOST ":" KX3_DEFAULT_WS_PORT KX3_WS_PATH
constexpr int32_t KX3_DEFAULT_HOURS_DISPLAY = 8;
constexpr int32_t KX3_DEFAULT_SUMMARIZATION_INTERVAL = 30;

extern char kx3_product_code[8];
extern char kx3_product_ver[10];
extern char kx3_agent_name[32];
extern char kx3_system_name[64];  // blank-filled, not terminated when full

extern char KX3_MsgFileName[KX3_PATH_SIZE];
extern char KX3_InstanceHistDataFile[KX3_PATH_SIZE];
extern char KX3_AggregateHistDataFile[KX3_PATH_SIZE];
extern char KX3_JavaHome[KX3_PATH_SIZE];
extern char KX3_CLASSPATH[KX3_PATH_SIZE];
extern char KX3_ConfigPath[KX3_PATH_SIZE];

extern char KX3_OSTR_URL[KX3_URL_SIZE];
extern char KX3_LoginName[KX3_TEXT_SIZE];
extern char KX3_Password[KX3_TEXT_SIZE];
extern char KX3_keyStoreFileName[KX3_PATH_SIZE];
extern char KX3_keyStoreFilePwd[KX3_TEXT_SIZE];

extern int32_t KX3_OTOT_Hours;
extern int32_t KX3_InstanceOT_Hours;
extern int32_t KX3_MsgLog_Exp_Days;
extern int32_t KX3_MsgLog_Max_Msgs;

extern char KX3_DatabaseType[KX3_TEXT_SIZE];
extern char KX3_DatabaseHostName[KX3_TEXT_SIZE];
extern char KX3_DatabasePort[KX3_TEXT_SIZE];
extern char KX3_DatabaseName[KX3_TEXT_SIZE];
extern char KX3_DatabaseUserId[KX3_TEXT_SIZE];
extern char KX3_JDBCPath[KX3_PATH_SIZE];
extern char KX3_DatabasePassword[KX3_TEXT_SIZE];

extern int32_t KX3_HoursDisplay;
extern int32_t KX3_SummarizationInterval;
