// The GF1 register and voice operations: the lowest layer between the program and the card.
#pragma once

#include <cstdint>

#include "platform/core/memory.h"
#include "platform/core/volatile.h"

extern uint16_t GUSBase;  // base port P; 0 = no board
extern uint16_t GUSIrq;

// Ports derived from GUSBase by GUS_SetPorts.
extern uint16_t GUSStatusPort;     // P+6    IRQ status
extern uint16_t GUSTimerCtrlPort;  // P+8
extern uint16_t GUSTimerDataPort;  // P+9
extern uint16_t GUSIrqDmaPort;     // P+0Bh  IRQ/DMA control
extern uint16_t GUSMidiCtrlPort;   // P+100h
extern uint16_t GUSMidiDataPort;   // P+101h
extern uint16_t GUSVoicePort;      // P+102h voice select
extern uint16_t GUSRegPort;        // P+103h register select
extern uint16_t GUSDataLoPort;     // P+104h 16-bit data
extern uint16_t GUSDataHiPort;     // P+105h 8-bit data
extern uint16_t GUSDRAMPort;       // P+107h card memory byte

extern uint8_t CurVoice;
extern uint8_t ActiveVoices;  // active voices minus 1
extern uint8_t LastVolume[32];
extern pc::Volatile<uint16_t> MasterVolume;  // percent
extern uint8_t MixImage;

extern const uint16_t VolumeTable[65];
extern const uint8_t RateDivisor[19];

// The layer's start: every global above at its program-start value.
void GusRegistersStart();

void GUS_SetPorts(uint16_t P);

// Operations on the voice last selected.
void GUS_SelectVoice(uint8_t Voice);
void GUS_SetFrequency(uint16_t Freq);
void GUS_SetFrequencyHz(uint16_t Hz);
void GUS_SetPosition(uint32_t Address);
void GUS_SetLoopStart(uint32_t Address);
void GUS_SetLoopEnd(uint32_t Address);
uint32_t GUS_GetPosition();
void GUS_SetVolume(uint8_t Index, bool Remember);
void GUS_SetVolumeScaled(uint8_t Index, bool Remember);
uint8_t GUS_GetVoiceControl();
void GUS_StopRamp();
void GUS_SetVoiceControl(uint8_t Value);
void GUS_StopVoice();
void GUS_StartVoice(bool Scaled);
void GUS_SetPan(uint8_t Pan);
void GUS_SetRampRate(uint8_t Rate, uint8_t Scale);
void GUS_SetRampLimits(uint8_t Start, uint8_t End);
void GUS_SetRampControl(uint8_t Value);

// Chip-wide operations.
void GUS_Delay();
void GUS_SetActiveVoices(uint8_t Voices);
uint8_t GUS_PeekDRAM(uint32_t Address);
void GUS_PokeDRAM(uint32_t Address, uint8_t Value);
void GUS_UploadBlock(pc::FarPtr Source, uint32_t Address, uint16_t Count);
uint8_t GUS_ProbeDRAM();
uint16_t GUS_DRAMSize();
void GUS_Reset();
void GUS_VoiceOff(uint8_t Voice);
