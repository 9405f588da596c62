/*
 * Implements TDataColumn's shared storage: reads fall back to one static empty vector when no
 * values are held, and Mutable copies the values before any change unless this column made them
 * and holds them alone.
 */
#include "engine/EngineTypes.h"

namespace qv {

TDataColumn::TDataColumn(Double1Array Values)
    : values_(std::make_shared<Double1Array>(std::move(Values))), own_(true) {}

TDataColumn::TDataColumn(std::shared_ptr<const Double1Array> Values) : values_(std::move(Values)) {}

const Double1Array& TDataColumn::Values() const {
  static const Double1Array none;
  return values_ ? *values_ : none;
}

std::shared_ptr<const Double1Array> TDataColumn::Shared() const {
  return values_ ? values_ : std::make_shared<const Double1Array>();
}

Double1Array& TDataColumn::Mutable() {
  // A column built from outside values (own_ false) always copies once, even when it is the sole
  // holder.
  if (!own_ || values_.use_count() > 1) {
    values_ = std::make_shared<Double1Array>(Values());
    own_ = true;
  }
  // Made here as a changeable vector, and held by no one else.
  return const_cast<Double1Array&>(*values_);
}

}  // namespace qv
