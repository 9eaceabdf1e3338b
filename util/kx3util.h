// Fixed-width text fields, key copies without padding, the 16-character
// timestamp and the per-thread tokenizer.
#pragma once

// Writes local time "CYYMMDDHHMMSS000" (years since 1900 in three digits) as
// 16 bytes, unterminated.
void TimeSince70ToTremac(long seconds, char* out);

// Copies src into a width-byte field: cut at width, blank-padded, no terminator.
void KX3_CopyPad(char* dest, unsigned width, const char* src);
// The same for a counted source of srcLength bytes.
void KX3_CopyPad(char* dest, unsigned width, const char* src, int srcLength);

// New terminated copy of the first length bytes without trailing blanks;
// release it with free(). Null when memory runs out.
char* KX3_NewCopyNoPad(char* src, int length);

// strtok with the position kept per thread.
char* kx3_strtok(char* str, char* delimiters);
