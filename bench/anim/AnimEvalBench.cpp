// Playing key-frame animation through the engine against a plain loop over the same keys, in
// the same run: 100 characters of 40 bones, each bone turned by one rotation track per clip;
// every character's player cross-fades its two clips (blend clip at weight 0.5) for 1,000
// frames. Ours is the player, controller, clip blender, value pointers and the object input
// maps; the baseline is a plain loop over the same tracks (the same 16-bit keys, evaluated by
// the tracks themselves), which blends the two clips' rotations and writes each bone's
// rotation once, so the ratio is what the playing machinery adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "anim/play/PAniPlayer.h"
#include "core/PQuat.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "support/Ratio.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kBones = 40;
constexpr int kFrames = 1000;
constexpr int kKeys = 11;
constexpr float kClipFrames = 30.0f;
constexpr float kStep = 1.0f / 30.0f;

// A group that keeps its objects, as characters do.
struct Skeleton : PGroup {
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
};

// The rotation of key k of bone b in clip c: a swing about an axis of the bone.
PQuat KeyRotation(int c, int b, int k) {
  const PVec3 axis{float(b % 3 == 0), float(b % 3 == 1), float(b % 3 == 2)};
  const float angle = (c == 0 ? 0.6f : -0.9f) * std::sin(float(k) * 0.7f + float(b) * 0.3f);
  PQuat q;
  return QuatFromAxisAngle(q, axis, angle);
}

struct Character {
  Skeleton* group = nullptr;
  PAniPlayer* player = nullptr;
  std::vector<PObject*> bones;
  // The tracks of each bone, per clip, and the times they are given.
  std::vector<float> times;
  std::vector<PAniQuat*> tracks[2];
  float time = 0.0f;
};

std::vector<Character>& Characters() {
  static std::vector<Character>* made = [] {
    RegisterAllTypes();
    auto* list = new std::vector<Character>(kCharacters);
    for (Character& ch : *list) {
      ch.group = new Skeleton;
      auto* controller = PAniController::CreateNamed("aniControl");
      for (const char* name : {"walk", "run"}) {
        PAniClip* clip = PAniClip::CreateNamed(name);
        clip->SetEndFrame(kClipFrames);
        clip->SetFps(30.0f);
        controller->AddClip(clip);
      }
      for (int k = 0; k < kKeys; ++k) {
        ch.times.push_back(kClipFrames * float(k) / float(kKeys - 1));
      }
      for (int b = 0; b < kBones; ++b) {
        char name[16];
        std::snprintf(name, sizeof name, "bone%02d", b);
        PObject* bone = PObject::CreateNamed(name);
        ch.group->AddChild(bone);
        bone->CreateFrame();
        bone->SetPosition(PVec3{0.0f, float(b) * 0.1f, 0.0f});
        ch.bones.push_back(bone);
        PAniChannel* channel = PAniChannel::CreateNamed(name);
        channel->SetTargetName(name);
        channel->SetTargetAttributeName("Rotation");
        for (int c = 0; c < 2; ++c) {
          PAniQuat* track = PAniQuat::CreateNamed("");
          for (int k = 0; k < kKeys; ++k) {
            track->AddKey(ch.times[std::size_t(k)], KeyRotation(c, b, k));
          }
          channel->AddAnim(track);
          ch.tracks[c].push_back(track);
        }
        controller->AddChannel(channel);
      }
      ch.player = PAniPlayer::CreateNamed("aniPlayer");
      ch.group->AddChild(controller);
      ch.group->AddChild(ch.player);
      ch.group->PreInitOnce(ch.group);
      ch.group->InitOnce(ch.group);
      ch.player->PlayLoop("walk");
      ch.player->SetBlendClip(1);
      ch.player->SetBlendWeight(0.5f);
    }
    return list;
  }();
  return *made;
}

void BM_AnimPlayers(benchmark::State& state) {
  std::vector<Character>& list = Characters();
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      for (Character& ch : list) {
        ch.player->FrameMove(kStep);
      }
    }
    benchmark::DoNotOptimize(list.front().bones.front()->GetQuaternion());
  }
}
BENCHMARK(BM_AnimPlayers)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PlainEvaluation(benchmark::State& state) {
  std::vector<Character>& list = Characters();
  const float speed = 1.0f / (kClipFrames / 30.0f);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      for (Character& ch : list) {
        ch.time += kStep * speed;
        if (ch.time > 1.0f) {
          ch.time -= 1.0f;
        }
        const float frame = ch.time * kClipFrames;
        for (std::size_t b = 0; b < std::size_t(kBones); ++b) {
          PAniQuat* walk = ch.tracks[0][b];
          PAniQuat* run = ch.tracks[1][b];
          walk->Evaluate(frame);
          run->Evaluate(frame);
          PQuat mixed;
          QuatSlerp(mixed, walk->GetValue(), run->GetValue(), 0.5f);
          ch.bones[b]->SetRotation(mixed);
        }
      }
    }
    benchmark::DoNotOptimize(list.front().bones.front()->GetQuaternion());
  }
}
BENCHMARK(BM_PlainEvaluation)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One iteration is the whole 1,000 frames; a second of each keeps the ratio steady.
KORVANTA_RATIO("anim_vs_plain_eval", "BM_AnimPlayers/min_time:1.000",
               "BM_PlainEvaluation/min_time:1.000");

}  // namespace
