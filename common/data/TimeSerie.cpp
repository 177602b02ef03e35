/*
 * Records one sampled series as parallel time and value arrays held within a capacity: an
 * unbounded series grows, and a bounded one halves its points by thinning or by area-preserving
 * resampling. Add is the entry point. It makes room through Resize, then stores the sample
 * directly or, in averaging mode, through AddAverage. The running state accumulator, lastTime and
 * lastValue carries between Add calls. step and minimumStep come from the stored span divided by
 * the capacity; neither image stores them, so Load and Unpack recompute them. Save and Load use a
 * tagged image, and Pack and Unpack a flat little-endian image whose texts are in CP1251.
 */
#include "data/TimeSerie.h"

#include "data/ByteOrder.h"
#include "data/Cp1251.h"
#include "data/Stream.h"
#include "data/TagStream.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// minimumStep is set a hair below step, so a sample that falls a rounding error short of one full
// step still counts as a step on.
constexpr double StepShrink = 0.9999999999;
// Bytes of a packed image besides the points and text bytes: eleven 32-bit fields (size, version,
// three ids, three text lengths, count, mode, groupTag) = 44, five doubles = 40, the bounded byte
// and three NUL terminators: 44 + 40 + 1 + 3 = 88.
constexpr int PackedFixedSize = 88;

// Linear interpolation over parallel arrays as ValueAt reads a series.
double Interpolate(const double* t, const double* v, int n, double at) {
  // The backward scan finds the last i with t[i] <= at, or 0. For example, with t = {0, 10}, v =
  // {1, 3} and at = 5, i falls to 0 and the result is 1 + 2 * 5 / 10 = 2. The scan starts at the
  // end, so times near the newest point are found soonest.
  if (n <= 0)
    return 0.0;
  int i = n - 1;
  while (i > 0 && t[i] > at)
    --i;
  if (i < n - 1 && t[i] < at)
    return v[i] + (v[i + 1] - v[i]) * (at - t[i]) / (t[i + 1] - t[i]);
  return v[i];
}

void PutText(std::uint8_t*& cursor, const std::string& cp1251) {
  // The length field counts the terminating NUL, so an empty text is written as length 1 followed
  // by a single 0 byte.
  PutInt32LE(cursor, static_cast<std::int32_t>(cp1251.size() + 1));
  cursor += 4;
  std::copy(cp1251.begin(), cp1251.end(), cursor);
  cursor += cp1251.size();
  *cursor++ = 0;
}

bool GetText(TByteReader& r, std::string& utf8) {
  std::int32_t length = r.Int32(-1);
  // A length below 1 or beyond the bytes left in the reader fails before any allocation is made.
  if (length < 1 || static_cast<size_t>(length) > r.Remaining())
    return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  r.Bytes(bytes.data(), bytes.size());
  // The text ends at the first NUL; find returns npos when there is none, and min then keeps every
  // byte.
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  utf8 = Cp1251ToUtf8(bytes);
  return true;
}

} // namespace

TTimeSerie::TTimeSerie(int capacity) {
  // Init runs first so that capacity and count are zero before SetCapacity decides whether to
  // resize.
  Init();
  SetCapacity(capacity);
}

TTimeSerie::TTimeSerie(const std::string& firstCaption, const std::string& secondCaption, int groupTag,
                       double extraValue, double shiftLength, int capacity) {
  // The given fields are set after Init so that its defaults do not overwrite them.
  Init();
  this->firstCaption = firstCaption;
  this->secondCaption = secondCaption;
  this->groupTag = groupTag;
  this->extraValue = extraValue;
  this->shiftLength = shiftLength;
  SetCapacity(capacity);
}

void TTimeSerie::Init() {
  count = 0;
  capacity = 0;
  step = 0.0;
  minimumStep = 0.0;
  bounded = false;
  mode = TimeSerieAll;
  accumulator = 0.0;
  lastTime = 0.0;
  lastValue = 0.0;
  times.clear();
  values.clear();
  shiftLength = 28800.0;
  extraValue = 0.0;
  quantityId = 0;
  objectId = 0;
  objectType = 0;
  name.clear();
  groupTag = 1;
  firstCaption.clear();
  secondCaption.clear();
}

void TTimeSerie::Clear() { Resize(0, 0); }

void TTimeSerie::SetCapacity(int c) {
  // Existing points and capacity stay as they are; the series only becomes unbounded.
  if (c < 1) {
    bounded = false;
    return;
  }
  // Resize with keep -1 keeps as many current points as fit, reducing them when count exceeds c.
  Resize(c, -1);
  bounded = true;
}

// The capacity is a bound, not a reservation: the arrays hold the points
// present and grow as points arrive, so a stored capacity costs nothing until
// the run fills it.
void TTimeSerie::Resize(int newCapacity, int keep) {
  if (keep < 0)
    keep = count;
  keep = std::min(keep, newCapacity);
  // A capacity below 1 releases both arrays entirely, not just their contents.
  if (newCapacity < 1) {
    times = {};
    values = {};
    count = capacity = 0;
    step = minimumStep = 0.0;
    return;
  }
  std::vector<double> newTimes, newValues;
  int newCount = keep;
  // keep < 1 leaves the arrays empty while the new capacity still applies, as when an empty series
  // first grows to 500.
  if (keep < 1) {
    newCount = 0;
    step = minimumStep = 0.0;
  } else if (keep >= count) {
    newTimes = std::move(times);
    newValues = std::move(values);
    newCount = count;
  } else {
    newTimes.assign(static_cast<size_t>(keep), 0.0);
    newValues.assign(static_cast<size_t>(keep), 0.0);
    if (Resamples())
      ResampleByIntegral(newTimes, newValues, keep);
    else
      newCount = ThinPoints(newTimes, newValues, keep);
    // For example, a span of 1000 s with a new capacity of 100 gives step 10 and minimumStep
    // 9.999999999.
    step = UsesStep() ? (newTimes[static_cast<size_t>(newCount - 1)] - newTimes[0]) / newCapacity : 0.0;
    minimumStep = step * StepShrink;
    // ThinPoints may take fewer than keep points, so both arrays are cut to the count actually
    // taken.
    newTimes.resize(static_cast<size_t>(newCount));
    newValues.resize(static_cast<size_t>(newCount));
  }
  times = std::move(newTimes);
  values = std::move(newValues);
  capacity = newCapacity;
  count = newCount;
}

int TTimeSerie::ThinPoints(std::vector<double>& newTimes, std::vector<double>& newValues, int keep) const {
  // A point is taken once it lies at least d past the last one taken. For example, times 0..9 with
  // keep 3 give d just under 3, which takes 0, 3 and 6. The last slot is then overwritten with
  // time 9, giving {0, 3, 9}. Resize calls this only with 1 <= keep < count.
  double d = (times[static_cast<size_t>(count - 1)] - times[0]) * StepShrink / keep;
  int taken = 1;
  newTimes[0] = times[0];
  newValues[0] = values[0];
  for (int i = 1; i < count && taken < keep; ++i)
    if (times[static_cast<size_t>(i)] >= newTimes[static_cast<size_t>(taken - 1)] + d) {
      newTimes[static_cast<size_t>(taken)] = times[static_cast<size_t>(i)];
      newValues[static_cast<size_t>(taken)] = values[static_cast<size_t>(i)];
      ++taken;
    }
  // The final point replaces the last one taken, so the thinned series still ends where the
  // original did.
  newTimes[static_cast<size_t>(taken - 1)] = times[static_cast<size_t>(count - 1)];
  newValues[static_cast<size_t>(taken - 1)] = values[static_cast<size_t>(count - 1)];
  return taken;
}

void TTimeSerie::ResampleByIntegral(std::vector<double>& newTimes, std::vector<double>& newValues, int keep) {
  const double first = times[0];
  const double last = times[static_cast<size_t>(count - 1)];
  const double h = (last - first) / keep;
  newTimes[0] = first;
  newValues[0] = values[0];
  if (h > 0) {
    // The cumulative trapezoid integral of the original points, indexed like times.
    std::vector<double> integral(static_cast<size_t>(count), 0.0);
    for (size_t i = 1; i < integral.size(); ++i)
      integral[i] = integral[i - 1] + (values[i] + values[i - 1]) * 0.5 * (times[i] - times[i - 1]);
    double previousIntegral = 0.0;
    for (int i = 1; i < keep; ++i) {
      size_t k = static_cast<size_t>(i);
      newTimes[k] = first + i * h;
      double at = Interpolate(times.data(), integral.data(), count, newTimes[k]);
      // Each new value makes the trapezoid over [t - h, t] hold the original area, since (v[k-1] +
      // v[k]) / 2 * h = at - previousIntegral. For example, constant values 2 over 0..10 with keep
      // 2 give h 5, an integral of 10 at t 5, and a new value of 2 * 10 / 5 - 2 = 2.
      newValues[k] = 2 * (at - previousIntegral) / h - newValues[k - 1];
      previousIntegral = at;
    }
  } else {
    // All points at one time: nothing to average over; keep the first ones.
    std::copy(values.begin(), values.begin() + keep, newValues.begin());
    std::fill(newTimes.begin(), newTimes.begin() + keep, first);
  }
  // The grid ends at last - h, so the final point's time is moved to last to keep the whole span;
  // its value is left as computed.
  newTimes[static_cast<size_t>(keep - 1)] = last;
  // The averaging state restarts from the final kept point, so the next Add measures its area from
  // there.
  accumulator = 0.0;
  lastTime = newTimes[static_cast<size_t>(keep - 1)];
  lastValue = newValues[static_cast<size_t>(keep - 1)];
}

void TTimeSerie::Store(double time, double value) {
  times.push_back(time);
  values.push_back(value);
  ++count;
}

void TTimeSerie::Add(double time, double value) {
  if (!HasArrays())
    step = 0.0;
  // Averaging may store two points at once; the other modes one, which lets
  // bounded series of one or two points keep as many: the newest always.
  const int room = mode == TimeSerieAverage ? 2 : 1;
  // Room is made one sample before the arrays fill. For example, a bounded capacity of 100 at
  // count 99 keeps min(50, 98 or 99) = 50 points, while an unbounded series grows by Growth.
  if (count + 1 >= capacity) {
    if (bounded)
      Resize(capacity, std::min((count + 1) / 2, capacity - room));
    else
      Resize(capacity + Growth, -1);
  }
  if (HasArrays() && count + room <= capacity) {
    // This trapezoid is measured from the previous sample, not from the last stored point, because
    // skipped samples still update lastTime and lastValue.
    double area = (value + lastValue) * 0.5 * (time - lastTime);
    bool gridded = UsesStep() && count > 0;
    // A sample closer than minimumStep to the last stored point is not stored; averaging still
    // keeps its area.
    if (gridded && time - times[static_cast<size_t>(count - 1)] < minimumStep) {
      if (mode == TimeSerieAverage)
        accumulator += area;
    } else if (mode == TimeSerieAverage && count > 0 && step > 0) {
      AddAverage(time, value, area);
    } else {
      accumulator = 0.0;
      Store(time, value);
    }
  }
  // These are updated for skipped samples too, so the next area starts where this sample ended.
  lastTime = time;
  lastValue = value;
}

// Closes the grid interval that ends at tn = last stored time + step with the
// value whose trapezoid carries the area collected over it, then carries the
// area beyond tn over to the next interval.
void TTimeSerie::AddAverage(double time, double value, double area) {
  const double previousTime = times[static_cast<size_t>(count - 1)];
  const double previousValue = values[static_cast<size_t>(count - 1)];
  const double tn = previousTime + step;
  const double t0 = lastTime, v0 = lastValue;
  // Area under the line from (t0, v0) to (time, value) between t0 and tn.
  double b;
  // The area of the line segment from t0 to tn is v0 (tn - t0) + (value - v0) (tn - t0)^2 / (2
  // (time - t0)); when both samples share one time, the rectangle at value is used instead.
  if (time != t0)
    b = (tn - t0) * (2 * v0 * (time - t0) + (value - v0) * (tn - t0)) / (2 * (time - t0));
  else
    b = (tn - t0) * value;
  accumulator += b;
  // The value at tn makes the trapezoid from the last stored point hold the collected area. For
  // example, a previous value of 1, step 10 and area 20 give 2 * 20 / 10 - 1 = 3, and (1 + 3) / 2
  // * 10 = 20.
  Store(tn, 2 * accumulator / (tn - previousTime) - previousValue);
  accumulator = area - b;
  // A sample a full step past tn is stored as it is, so a long gap is bridged by one interval
  // rather than subdivided.
  if (time - tn >= minimumStep) {
    Store(time, value);
    accumulator = 0.0;
  }
}

bool TTimeSerie::GetPoint(int i, double& time, double& value) const {
  if (i < 0 || i >= count) {
    time = value = 0.0;
    return false;
  }
  time = times[static_cast<size_t>(i)];
  value = values[static_cast<size_t>(i)];
  return true;
}

double TTimeSerie::ValueAt(double time) const { return Interpolate(times.data(), values.data(), count, time); }

void TTimeSerie::RecomputeStep() {
  if (UsesStep() && HasArrays() && count >= 1)
    step = (times[static_cast<size_t>(count - 1)] - times[0]) / capacity;
  else
    step = 0.0;
  minimumStep = step * StepShrink;
}

void TTimeSerie::Save(TTagStream& stream) const {
  // Load reads the same group, in this same order, so the two must change together.
  stream.SetGroup(7001);
  stream.WriteInt(quantityId);
  stream.WriteInt(objectId);
  stream.WriteInt(objectType);
  stream.WriteString(name);
  stream.WriteInt(count);
  stream.WriteBuffer(times.data(), 8 * count);
  stream.WriteBuffer(values.data(), 8 * count);
  stream.WriteBool(bounded);
  stream.WriteInt(mode);
  stream.WriteDouble(shiftLength);
  stream.WriteDouble(extraValue);
  stream.WriteString(firstCaption);
  stream.WriteString(secondCaption);
  stream.WriteDouble(accumulator);
  stream.WriteDouble(lastTime);
  stream.WriteDouble(lastValue);
  stream.WriteInt(groupTag);
}

int64_t TTimeSerie::ImageSize(int64_t points, int64_t textBytes) {
  constexpr int64_t records = ImageRecords;
  // Six 4-byte integers, the 1-byte bounded flag and five 8-byte doubles: 24 + 1 + 40 = 65.
  constexpr int64_t numbers = 6 * 4 + 1 + 5 * 8;
  return static_cast<int64_t>(kTagImageCountSize) + records * static_cast<int64_t>(TTagRecordHeader::Size) + numbers +
         2 * 8 * points + textBytes;
}

// Takes n points only when both arrays were read in full; a count without its
// points would show whatever the arrays held before.
void TTimeSerie::ApplyLoadedPoints(int n, const double* loadedTimes, const double* loadedValues) {
  if (n < 1 || !loadedTimes || !loadedValues) {
    count = 0;
    return;
  }
  // Resize with keep 0 makes empty arrays with capacity n before the loaded points are copied in.
  if (n > capacity)
    Resize(n, 0);
  if (!HasArrays()) {
    count = 0;
    return;
  }
  times.assign(loadedTimes, loadedTimes + n);
  values.assign(loadedValues, loadedValues + n);
  count = n;
}

void TTimeSerie::Load(TTagStream& stream) {
  stream.SetGroup(7001);
  stream.Read(quantityId);
  stream.Read(objectId);
  stream.Read(objectType);
  stream.Read(name);
  std::int32_t n = stream.ReadInt(0);
  std::vector<double> loadedTimes, loadedValues;
  // The records are checked before any room is made for them, so a damaged
  // count cannot ask for more memory than the image holds.
  if (n >= 1 && stream.FindEntry(5, 8LL * n) && stream.FindEntry(6, 8LL * n)) {
    loadedTimes.resize(static_cast<size_t>(n));
    loadedValues.resize(static_cast<size_t>(n));
  }
  // When the entries were not found, the vectors stay empty and the short-circuit skips both
  // reads.
  bool timesRead = !loadedTimes.empty() && stream.ReadBuffer(loadedTimes.data(), 8 * n, 5);
  bool valuesRead = !loadedValues.empty() && stream.ReadBuffer(loadedValues.data(), 8 * n, 6);
  if (timesRead && valuesRead)
    ApplyLoadedPoints(n, loadedTimes.data(), loadedValues.data());
  else
    count = 0;
  // capacity is not stored in the image: it stays as it was unless ApplyLoadedPoints enlarged it
  // to n.
  stream.Read(bounded, 7);
  stream.Read(mode);
  stream.Read(shiftLength);
  stream.Read(extraValue);
  stream.Read(firstCaption);
  stream.Read(secondCaption);
  stream.Read(accumulator);
  stream.Read(lastTime);
  stream.Read(lastValue);
  stream.Read(groupTag);
  RecomputeStep();
}

int TTimeSerie::PackedSize() const {
  // This must equal the bytes Pack writes, because Pack writes it as the leading size field and
  // Unpack reads size - 4 bytes as the body.
  return PackedFixedSize + 16 * count + static_cast<int>(Utf8ToCp1251(name).size()) +
         static_cast<int>(Utf8ToCp1251(firstCaption).size()) + static_cast<int>(Utf8ToCp1251(secondCaption).size());
}

void TTimeSerie::Pack(std::uint8_t*& cursor) const {
  auto putInt = [&cursor](std::int32_t v) {
    PutInt32LE(cursor, v);
    cursor += 4;
  };
  auto putDouble = [&cursor](double v) {
    PutDoubleLE(cursor, v);
    cursor += 8;
  };
  // The size field counts its own 4 bytes. The caller must supply PackedSize bytes at the cursor.
  putInt(PackedSize());
  putInt(PackedVersion);
  putInt(quantityId);
  putInt(objectId);
  putInt(objectType);
  PutText(cursor, Utf8ToCp1251(name));
  putInt(count);
  for (int i = 0; i < count; ++i)
    putDouble(times[static_cast<size_t>(i)]);
  for (int i = 0; i < count; ++i)
    putDouble(values[static_cast<size_t>(i)]);
  *cursor++ = bounded ? 1 : 0;
  putInt(mode);
  putDouble(shiftLength);
  putDouble(extraValue);
  PutText(cursor, Utf8ToCp1251(firstCaption));
  PutText(cursor, Utf8ToCp1251(secondCaption));
  putDouble(accumulator);
  putDouble(lastTime);
  putDouble(lastValue);
  putInt(groupTag);
}

void TTimeSerie::Unpack(TStream& stream) {
  std::uint8_t head[4];
  stream.ReadExact(head, 4);
  const std::int32_t size = GetInt32LE(head);
  // An image shorter than its version field or longer than the stream is
  // damaged; it is refused before anything is allocated.
  if (size < 8 || size - 4 > stream.Remaining())
    throw EStreamError("Stream read error");
  std::vector<std::uint8_t> body(static_cast<size_t>(size - 4));
  stream.ReadExact(body.data(), body.size());

  TByteReader r(body);
  // By now the whole body has been consumed, so the stream is positioned at the next image even
  // when this one is ignored and the series is left unchanged.
  if (r.Int32() != PackedVersion || size < PackedFixedSize)
    return;
  // Fields are parsed into a separate series so that any failed check returns before this series
  // is changed.
  TTimeSerie loaded;
  loaded.quantityId = r.Int32();
  loaded.objectId = r.Int32();
  loaded.objectType = r.Int32();
  if (!GetText(r, loaded.name))
    return;
  const std::int32_t n = r.Int32(-1);
  // n is held both to the size the image declares and to the bytes the reader has left.
  if (n < 0 || 16LL * n > size - PackedFixedSize || r.Remaining() < 16ULL * static_cast<unsigned>(n))
    return;
  std::vector<double> loadedTimes(static_cast<size_t>(n)), loadedValues(static_cast<size_t>(n));
  for (auto& t : loadedTimes)
    t = r.Double();
  for (auto& v : loadedValues)
    v = r.Double();
  loaded.bounded = r.Byte() != 0;
  loaded.mode = r.Int32();
  loaded.shiftLength = r.Double();
  loaded.extraValue = r.Double();
  if (!GetText(r, loaded.firstCaption) || !GetText(r, loaded.secondCaption))
    return;
  loaded.accumulator = r.Double();
  loaded.lastTime = r.Double();
  loaded.lastValue = r.Double();
  loaded.groupTag = r.Int32();
  // When r.Short() is true, none of the parsed fields are applied.
  if (r.Short())
    return;

  // Fields are copied only after every read has succeeded; count and capacity are set by
  // ApplyLoadedPoints.
  quantityId = loaded.quantityId;
  objectId = loaded.objectId;
  objectType = loaded.objectType;
  name = loaded.name;
  bounded = loaded.bounded;
  mode = loaded.mode;
  shiftLength = loaded.shiftLength;
  extraValue = loaded.extraValue;
  firstCaption = loaded.firstCaption;
  secondCaption = loaded.secondCaption;
  accumulator = loaded.accumulator;
  lastTime = loaded.lastTime;
  lastValue = loaded.lastValue;
  groupTag = loaded.groupTag;
  ApplyLoadedPoints(n, loadedTimes.data(), loadedValues.data());
  RecomputeStep();
}
