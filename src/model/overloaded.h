#pragma once
// Builds a visitor for std::visit from a set of lambdas.
namespace tarvik {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace tarvik
