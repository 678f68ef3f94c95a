#pragma once

// Cipher of the enciphered profile files: AES-128 in CBC mode under key = MD5 of the pass
// phrase and IV = MD5 of that key, the data padded with zero bytes to a multiple of 16.
// The file is exactly the cipher text. Each call derives its own key: re-entrant.

// The pass phrase used when none is set.
inline constexpr char kDefaultProfilePassPhrase[] = "e1d07c3a58b29f04c6a7e13b0d29f851";

// Sets the pass phrase: exactly 32 lower-case hexadecimal digits, else it is refused and the
// current one kept. It is a secret: it is never logged.
bool SetProfilePassPhrase(const char* phrase);

// Enciphers ioLength bytes into a new buffer of ioLength rounded up to a multiple of 16 and
// sets ioLength to that size. Null (ioLength unchanged) when memory is short, ioLength is
// negative or too large, or data is null with a non-zero length. The caller frees the buffer
// with std::free.
unsigned char* EncryptProfileBuffer(const void* data, int& ioLength);

// The inverse: the zero padding stays at the end of the plain bytes; same rules as above.
unsigned char* DecryptProfileBuffer(const void* data, int& ioLength);
