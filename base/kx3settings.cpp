// The process-wide settings with their load-time values.
#include "base/kx3settings.h"

// Load-time values; prepare_startup rewrites the product code, version, agent name and system
// name.
char kx3_product_code[8] = "X3";
char kx3_product_ver[10];
char kx3_agent_name[32] = "$UNKNOWN$";
// Sixty-four blanks and no terminator, the blank-filled form DetermineLocalHost writes into.
char kx3_system_name[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Relative names, so the message and history files resolve against the process's working
// directory.
char KX3_MsgFileName[KX3_PATH_SIZE] = "./kx3msg.log";
char KX3_InstanceHistDataFile[KX3_PATH_SIZE] = "./instagg.dat";
char KX3_AggregateHistDataFile[KX3_PATH_SIZE] = "./aggragg.dat";
// Zero-filled at load time, so they read as empty strings until start-up fills them.
char KX3_JavaHome[KX3_PATH_SIZE];
char KX3_CLASSPATH[KX3_PATH_SIZE];
char KX3_ConfigPath[KX3_PATH_SIZE];

char KX3_OSTR_URL[KX3_URL_SIZE] = KX3_DEFAULT_OSTR_URL;
char KX3_LoginName[KX3_TEXT_SIZE];
char KX3_Password[KX3_TEXT_SIZE];
char KX3_keyStoreFileName[KX3_PATH_SIZE];
char KX3_keyStoreFilePwd[KX3_TEXT_SIZE];

// Zero at load time.
int32_t KX3_OTOT_Hours = 0;
int32_t KX3_InstanceOT_Hours = 0;
int32_t KX3_MsgLog_Exp_Days = 0;
int32_t KX3_MsgLog_Max_Msgs = 0;

char KX3_DatabaseType[KX3_TEXT_SIZE];
char KX3_DatabaseHostName[KX3_TEXT_SIZE];
char KX3_DatabasePort[KX3_TEXT_SIZE];
char KX3_DatabaseName[KX3_TEXT_SIZE];
char KX3_DatabaseUserId[KX3_TEXT_SIZE];
char KX3_JDBCPath[KX3_PATH_SIZE];
char KX3_DatabasePassword[KX3_TEXT_SIZE];

// The header's defaults, 8 and 30.
int32_t KX3_HoursDisplay = KX3_DEFAULT_HOURS_DISPLAY;
int32_t KX3_SummarizationInterval = KX3_DEFAULT_SUMMARIZATION_INTERVAL;
