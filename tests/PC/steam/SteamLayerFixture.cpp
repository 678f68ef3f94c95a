/*
 * Defines the fixture's static values, zero at start and shared between tests.
 */
#include "PC/steam/SteamLayerFixture.h"

uint32_t SteamLayerTest::s_now = 0;
int SteamLayerTest::s_sleeps = 0;
