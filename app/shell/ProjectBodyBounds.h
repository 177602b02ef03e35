#pragma once
// What a project body may hold, and the running tally that holds a body to it
// while the body is decoded or scanned, before anything of it is kept.
//
// Every bound is the largest image the program writes in that place, computed
// from the largest lattice (101 x 101 x 101 cells), the largest series
// capacity it takes and the longest text a line edit takes:
// - the main-window record and the GIS header: a few numbers and the units text;
// - a GIS object: an array of the largest lattice with its drawing settings
//   (the longest level table, its texts);
// - the GIS objects together: every layer the model makes and the model area;
// - the model: every output series full at the largest capacity, a tree of one
//   node per cell, and the tables of electrodes, inhomogeneities and materials
//   in the room of the widest of them with a row per cell; within it each
//   record that can be large is held to its own largest, every other record
//   to the longest text;
// - a view window: its texts at their longest and its settings; the windows
//   together: 256 such windows, and no more than 256 windows of any size (far
//   more than a screen shows, and a window of a few bytes still costs its
//   creation); the window commands refuse to open more than a project holds,
//   so every project the program saves opens;
// - the body: the parts together.
// Every record counts, whether a reader takes it or not: bytes a reader would
// skip still cost the decoding.
//
// Counts are bounded too, for an image of a few bytes can stand for seconds
// of work: the windows of a project (the 256 above), the GIS objects (the
// layers, the map picture and the model area), the records of an object image
// (those of the richest object the program writes), of a window image (those
// of the richest window) and of the model image (the records the program
// writes there, each once); the model itself holds its series list to its
// output quantities. Each count but the windows' is a few times what the
// program writes (CountWithRoom), so that a record more never makes the
// program's own projects unopenable. A record of the model that no reader
// takes, or a repeat of one already taken, is skipped: its data are not kept.

#include "data/TagStream.h"

#include <cstdint>
#include <string>

// The places of the images in a body: the main-window record, the GIS header,
// the GIS's objects, the model, the view windows.
enum class TBodyPart { MainRecord, GisHeader, Object, Model, Window };
inline constexpr int kBodyPartCount = 5;

namespace BodyBound {
// The longest text the program stores: the 32,767 characters a line edit
// takes, one byte each in code page 1251, and the NUL.
inline constexpr int64_t kText = 32768;
// The numbers of an image and the framing of their records, beside its texts
// and arrays.
inline constexpr int64_t kNumbers = 4096;
} // namespace BodyBound

// The part of the image at index (from 0) of a body whose GIS header names
// objectCount objects (negative while unknown).
TBodyPart BodyPartOfImage(int64_t index, int64_t objectCount);
// The most one image of the part may hold.
int64_t MaxBodyImageSize(TBodyPart part);
// The most the images of the part may hold together.
int64_t MaxBodyPartSize(TBodyPart part);
// The most one record of the part may hold (its data, without its framing).
int64_t MaxBodyRecordSize(TBodyPart part, int32_t group, int32_t id);
// The most a body may hold: every part at its largest.
int64_t MaxProjectBodySize();

// The user's reason for refusing an image of that part that holds more.
std::string BodyImageTooLarge(TBodyPart part, int64_t index, int64_t objectCount);

// The most view windows a project holds, and the most records its model image
// holds.
int64_t MaxProjectWindows();
int64_t MaxModelRecords();
// The most view windows the window commands open: a project's bound less the
// windows a 3D view opens by itself.
int64_t MaxWindowsByCommand();
// The most GIS objects a project holds, and the most records one object image
// holds.
int64_t MaxProjectObjects();
int64_t MaxObjectRecords();
// The most records one window image holds.
int64_t MaxWindowRecords();

// What becomes of a record: refused (the body with it), kept for its reader,
// or skipped (a reader would never take it: its data need not be kept).
enum class TRecordTake { Refuse, Keep, Skip };

// Holds a body, image by image and record by record, to the bounds above.
class TBodyTally {
public:
  // The count of windows the main record names: false when it is more than a
  // project holds.
  bool TakeWindowCount(int64_t windows);
  // The count of objects the GIS header names: false when it is more than a
  // project holds.
  bool TakeObjectCount(int64_t objects);
  // The image at index begins with its record count; objectCount as for
  // BodyPartOfImage. False when the image holds more records than it can.
  bool StartImage(int64_t index, int64_t objectCount, int64_t recordCount);
  // A record's framing, before its data: Refuse when the record, its image or
  // its part would hold more than they can (Reason() then says which).
  TRecordTake TakeRecord(const TTagRecordHeader& header);
  const std::string& Reason() const { return reason; }

private:
  bool Refuse(const std::string& what, int64_t bound);
  TRecordTake TakeModelRecord(const TTagRecordHeader& header);

  TBodyPart part = TBodyPart::MainRecord;
  int64_t index = -1;
  int64_t objectCount = -1;
  int64_t imageBytes = 0;
  int64_t partBytes[kBodyPartCount] = {};
  // The model records already taken, one bit each.
  uint64_t modelRecordsTaken = 0;
  std::string reason;
};
