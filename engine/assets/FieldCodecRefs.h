/*
 * Carries references between live objects and JSON. When writing, a pointer is reduced to the
 * object that owns it and, for a component, its position in that object's list. When reading, the
 * path is only queued with a callback, and the field stays empty until the context resolves its
 * queue after all objects exist.
 */
#pragma once
// Reference fields need the complete GameObject type; kept apart from FieldCodec.h to avoid a
// cycle.
#include "engine/assets/FieldCodec.h"
#include "engine/core/GameObject.h"

namespace delve::engine {

template <class T, class Enable>
template <class U>
GameObject* FieldCodec<T, Enable>::OwnerOf(U* target) {
  if constexpr (std::is_same_v<U, GameObject>) {
    return target;
  } else {
    auto* component = dynamic_cast<Component*>(target);
    return component ? &component->gameObject() : nullptr;
  }
}

template <class T, class Enable>
template <class U>
int FieldCodec<T, Enable>::ComponentIndex(GameObject& object, U* target) {
  const auto& components = object.components();
  for (size_t i = 0; i < components.size(); ++i) {
    // The index counts components of every type on the object, so reading has to index the same
    // full list before it casts.
    if (dynamic_cast<U*>(components[i].get()) == target) return static_cast<int>(i);
  }
  return -1;
}

template <class T, class Enable>
template <class R>
void FieldCodec<T, Enable>::ReadReference(const nlohmann::json& value, R& out, ReadContext& ctx) {
  using Target = typename RefTarget<R>::type;
  // Cleared first, so JSON null leaves the reference empty.
  out.Reset();
  if (value.is_null()) return;
  std::string path;
  int componentIndex = -1;
  if (value.is_string()) {
    path = value.get<std::string>();
  } else if (value.is_array() && value.size() == 2 && value[0].is_string() &&
             value[1].is_number_integer()) {
    path = value[0].get<std::string>();
    componentIndex = value[1].get<int>();
  } else {
    ctx.Expected("a path to an object", value);
  }
  // The callback keeps the field's address, so the field must not move before the queue is
  // resolved. Vectors are sized in full before their elements are read for this reason.
  R* target = &out;
  ctx.DeferReference(path, [target, componentIndex](GameObject& found) -> std::string {
    if constexpr (std::is_same_v<Target, GameObject>) {
      (void)componentIndex;
      target->Reset(&found);
      return {};
    } else {
      Target* component = nullptr;
      // A plain path leaves -1 here and takes whatever GetComponent finds by type.
      if (componentIndex >= 0) {
        const auto& all = found.components();
        if (static_cast<size_t>(componentIndex) < all.size())
          component = dynamic_cast<Target*>(all[componentIndex].get());
      } else {
        component = found.GetComponent<Target>();
      }
      if (component == nullptr)
        return "object '" + found.name() + "' has no component of the referenced type";
      target->Reset(component);
      return {};
    }
  });
}

}  // namespace delve::engine
