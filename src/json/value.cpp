#include "json/value.h"

namespace tarvik::json {

std::vector<Object::Member>::const_iterator Object::lower_bound(std::string_view key) const noexcept {
  return std::lower_bound(members_.begin(), members_.end(), key,
                          [](const Member& m, std::string_view k) { return key_less(m.first, k); });
}

Value& Object::set(std::string key, Value value) {
  auto pos = members_.begin() + (lower_bound(key) - members_.cbegin());
  if (pos != members_.end() && pos->first == key) {
    pos->second = std::move(value);
    return pos->second;
  }
  return members_.emplace(pos, std::move(key), std::move(value))->second;
}

const Value* Object::find(std::string_view key) const noexcept {
  auto pos = lower_bound(key);
  return pos != members_.end() && pos->first == key ? &pos->second : nullptr;
}

Value* Object::find(std::string_view key) noexcept {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Object Object::from_members(std::vector<Member> members) {
  // A stable sort keeps repeated keys in input order; the last of each run wins.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return key_less(a.first, b.first); });
  Object out;
  out.members_.reserve(members.size());
  for (auto& member : members) {
    if (!out.members_.empty() && out.members_.back().first == member.first) {
      out.members_.back().second = std::move(member.second);
    } else {
      out.members_.push_back(std::move(member));
    }
  }
  return out;
}

bool Object::operator==(const Object& other) const { return members_ == other.members_; }

}  // namespace tarvik::json
