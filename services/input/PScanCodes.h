/*
 * Names for keyboard scan codes, all below 256 and so within the range that the controller
 * master's key calls accept.
 */
#pragma once

// Keyboard scan codes the input hub and the game's controller mapping read.
inline constexpr int kKeyEscape = 0x01, kKeyQ = 0x10, kKeyW = 0x11, kKeyE = 0x12, kKeyR = 0x13,
                     kKeyT = 0x14;
inline constexpr int kKeyLeftBracket = 0x1A, kKeyRightBracket = 0x1B, kKeyEnter = 0x1C,
                     kKeyLeftControl = 0x1D;
inline constexpr int kKeyA = 0x1E, kKeyS = 0x1F, kKeyD = 0x20, kKeyZ = 0x2C, kKeyC = 0x2E,
                     kKeySpace = 0x39;
inline constexpr int kKeyF1 = 0x3B, kKeyF6 = 0x40, kKeyPad4 = 0x4B, kKeyPad5 = 0x4C,
                     kKeyPad6 = 0x4D, kKeyPad1 = 0x4F;
// The second key of a pair has 0x80 added to its twin's code: Enter is 0x1C and the keypad's Enter
// 0x9C, left Control 0x1D and right Control 0x9D.
inline constexpr int kKeyPad2 = 0x50, kKeyPad3 = 0x51, kKeyPadEnter = 0x9C, kKeyRightControl = 0x9D;
inline constexpr int kKeyUp = 0xC8, kKeyPageUp = 0xC9, kKeyLeft = 0xCB, kKeyRight = 0xCD,
                     kKeyDown = 0xD0;
inline constexpr int kKeyInsert = 0xD2;
