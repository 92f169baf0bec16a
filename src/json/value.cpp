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
  // Members that come sorted, each key once (as the document mapping makes them), stay as
  // they are.
  const auto out_of_order = std::adjacent_find(
      members.begin(), members.end(),
      [](const Member& a, const Member& b) { return !key_less(a.first, b.first); });
  if (out_of_order == members.end()) {
    Object out;
    out.members_ = std::move(members);
    return out;
  }
  // A stable sort keeps repeated keys in input order; the last of each run wins. Most
  // objects have a few members, which an insertion sort (stable too) puts in order without
  // the buffer that std::stable_sort allocates.
  auto less = [](const Member& a, const Member& b) { return key_less(a.first, b.first); };
  if (members.size() <= 16) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      for (std::size_t j = i; j > 0 && less(members[j], members[j - 1]); --j) {
        std::swap(members[j], members[j - 1]);
      }
    }
  } else {
    std::stable_sort(members.begin(), members.end(), less);
  }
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
