// The draw-data observers: what the frame just rendered really put on
// screen, read from its vertices, for the audit's questions the ledger alone
// cannot answer (did a row leave pixels, is a ring around its target).
#include <algorithm>

#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// Calls `visit(list, command, vertex, vertex_number)` for every indexed
// vertex of every command without a user callback.
template <class Visit>
void each_vertex(const ImDrawList& list, Visit&& visit) {
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.UserCallback != nullptr) continue;
    for (unsigned k = 0; k < command.ElemCount; ++k) {
      const unsigned index_at = command.IdxOffset + k;
      if (index_at >= static_cast<unsigned>(list.IdxBuffer.Size)) break;
      const unsigned number = command.VtxOffset + list.IdxBuffer[static_cast<int>(index_at)];
      if (number >= static_cast<unsigned>(list.VtxBuffer.Size)) continue;
      visit(command, list.VtxBuffer[static_cast<int>(number)], number);
    }
  }
}

// Every list of the draw data, or only the entry's own when `own` is set.
template <class Visit>
void each_list(const ImDrawData* data, const ImDrawList* own, Visit&& visit) {
  if (data == nullptr) return;
  for (const ImDrawList* list : data->CmdLists) {
    if (list == nullptr) continue;
    if (own != nullptr && list != own) continue;
    visit(*list);
  }
}

bool in_clip(const ImDrawCmd& command, ImVec2 p) {
  const ImVec4& c = command.ClipRect;
  return p.x >= c.x - 0.5f && p.x <= c.z + 0.5f && p.y >= c.y - 0.5f && p.y <= c.w + 0.5f;
}

bool within(const LedgerEntry& entry, ImVec2 p, float grow) {
  return p.x >= entry.x - grow && p.x <= entry.x + entry.w + grow && p.y >= entry.y - grow &&
         p.y <= entry.y + entry.h + grow;
}

// The vertices an entry noted as its own drawing, or every vertex when it
// noted none. A choice that noted its range is judged by what it drew
// itself: pills stand 2 px apart and a segmented group's frame runs 2 px
// past its pills, so a neighbour's mark or the frame of the group above
// reaches into its edges.
class OwnVertices {
 public:
  explicit OwnVertices(const LedgerEntry& entry)
      : noted_(entry.draw_list != nullptr && entry.first_vertex >= 0),
        first_(static_cast<unsigned>(std::max(entry.first_vertex, 0))),
        end_(static_cast<unsigned>(std::max(entry.end_vertex, entry.first_vertex))) {}
  bool holds(unsigned number) const { return !noted_ || (number >= first_ && number < end_); }

 private:
  bool noted_;
  unsigned first_;
  unsigned end_;
};

void grow(std::optional<ImRect>& box, ImVec2 p) {
  if (!box) {
    box = ImRect(p, p);
  } else {
    box->Add(p);
  }
}

}  // namespace

bool seen_in_draw_data(const ImDrawData* data, const LedgerEntry& entry) {
  if (data == nullptr || entry.draw_list == nullptr || entry.text.empty()) return !entry.clipped;
  // Asked of every row of a long table: a command whose clip lies clear of
  // the entry cannot show it, and the first vertex seen answers.
  const float left = entry.x - 0.5f;
  const float top = entry.y - 0.5f;
  const float right = entry.x + entry.w + 0.5f;
  const float bottom = entry.y + entry.h + 0.5f;
  for (const ImDrawList* list : data->CmdLists) {
    if (list != entry.draw_list) continue;
    for (const ImDrawCmd& command : list->CmdBuffer) {
      const ImVec4& c = command.ClipRect;
      if (command.UserCallback != nullptr || c.z <= left || c.x >= right || c.w <= top || c.y >= bottom) continue;
      for (unsigned k = 0; k < command.ElemCount; ++k) {
        const unsigned index_at = command.IdxOffset + k;
        if (index_at >= static_cast<unsigned>(list->IdxBuffer.Size)) break;
        const unsigned number = command.VtxOffset + list->IdxBuffer[static_cast<int>(index_at)];
        if (number >= static_cast<unsigned>(list->VtxBuffer.Size)) continue;
        const ImVec2 p = list->VtxBuffer[static_cast<int>(number)].pos;
        if (within(entry, p, 0.5f) && p.x > c.x && p.x < c.z && p.y > c.y && p.y < c.w) return true;
      }
    }
  }
  return false;
}

std::optional<ImU32> fill_observed(const ImDrawData* data, const LedgerEntry& entry) {
  std::optional<ImU32> colour;
  const OwnVertices own(entry);
  each_list(data, entry.draw_list, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd&, const ImDrawVert& v, unsigned number) {
      if (!colour && own.holds(number) && within(entry, v.pos, 0.5f)) colour = v.col;
    });
  });
  return colour;
}

std::optional<float> row_mark_right(const ImDrawData* data, const LedgerEntry& entry) {
  std::optional<float> right;
  const ImU32 plain = row_mark_colour(false);
  const ImU32 replay = row_mark_colour(true);
  each_list(data, nullptr, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd&, const ImDrawVert& v, unsigned) {
      if (v.col != plain && v.col != replay) return;
      if (v.pos.y < entry.y - 0.5f || v.pos.y > entry.y + entry.h + 0.5f) return;
      if (v.pos.x < entry.x - 16.0f || v.pos.x > entry.x + 0.5f) return;
      right = right ? std::max(*right, v.pos.x) : v.pos.x;
    });
  });
  return right;
}

std::optional<ImRect> focus_ring_drawn(const ImDrawData* data) {
  std::optional<ImRect> box;
  const ImU32 ring = focus_ring_colour();
  each_list(data, nullptr, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned) {
      if (v.col == ring && in_clip(command, v.pos)) grow(box, v.pos);
    });
  });
  return box;
}

std::optional<ImRect> stone_image_drawn(const ImDrawData* data) {
  std::optional<ImRect> box;
  each_list(data, nullptr, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned) {
      // The font atlas and every texture Dear ImGui manages carry texture
      // data; only an image the program uploaded itself is a bare id.
      if (command.TexRef._TexData != nullptr || command.TexRef._TexID == ImTextureID_Invalid) return;
      const ImVec4& c = command.ClipRect;
      grow(box, ImVec2(std::clamp(v.pos.x, c.x, std::max(c.x, c.z)), std::clamp(v.pos.y, c.y, std::max(c.y, c.w))));
    });
  });
  return box;
}

bool label_outline_observed(const ImDrawData* data, const LedgerEntry& entry, ImU32 outline_colour) {
  std::optional<ImRect> box;
  each_list(data, entry.draw_list, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned) {
      if (v.col == outline_colour && within(entry, v.pos, 4.0f) && in_clip(command, v.pos)) grow(box, v.pos);
    });
  });
  return box && box->Min.x <= entry.x && box->Min.y <= entry.y && box->Max.x >= entry.x + entry.w &&
         box->Max.y >= entry.y + entry.h;
}

bool meet_ring_observed(const ImDrawData* data, const LedgerEntry& entry) {
  std::optional<ImRect> box;
  const ImU32 ring = meet_ring_colour();
  each_list(data, nullptr, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned) {
      if (v.col != ring || !in_clip(command, v.pos)) return;
      if (std::abs(v.pos.x - entry.x) > 14.0f || std::abs(v.pos.y - entry.y) > 14.0f) return;
      grow(box, v.pos);
    });
  });
  return box && box->Min.x <= entry.x - 6.0f && box->Max.x >= entry.x + 6.0f && box->Min.y <= entry.y - 6.0f &&
         box->Max.y >= entry.y + 6.0f;
}

bool ring_observed(const ImDrawData* data, const LedgerEntry& entry) {
  ImRect visible(entry.x, entry.y, entry.x + entry.w, entry.y + entry.h);
  std::optional<ImRect> ring_box;
  const ImU32 ring = focus_ring_colour();
  each_list(data, nullptr, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned) {
      if (v.col != ring || !in_clip(command, v.pos)) return;
      // The ring may run on to the right (a field's ring takes in its
      // steppers), never far above, below or to the left.
      if (v.pos.x < entry.x - 8.0f || v.pos.y < entry.y - 8.0f || v.pos.y > entry.y + entry.h + 8.0f) return;
      grow(ring_box, v.pos);
      const ImVec4& c = command.ClipRect;
      visible.ClipWith(ImRect(c.x, c.y, c.z, c.w));
    });
  });
  return ring_box && ring_box->Min.x <= visible.Min.x + 1.5f && ring_box->Max.x >= visible.Max.x - 1.5f &&
         ring_box->Min.y <= visible.Min.y + 1.5f && ring_box->Max.y >= visible.Max.y - 1.5f;
}

bool choice_marked(const ImDrawData* data, const LedgerEntry& entry) {
  if (data == nullptr) return false;
  std::optional<ImRect> box;
  bool cut = false;
  const ImU32 underline = choice_underline_colour();
  const OwnVertices own(entry);
  each_list(data, entry.draw_list, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned number) {
      if (!own.holds(number)) return;
      if (v.col != underline || !within(entry, v.pos, 1.5f) || !in_clip(command, v.pos)) return;
      grow(box, v.pos);
      const ImVec4& c = command.ClipRect;
      if (entry.y + entry.h > c.w + 0.5f || entry.y < c.y - 0.5f) cut = true;
    });
  });
  const float width = box ? box->GetWidth() : -1.0f;
  const float height = box ? box->GetHeight() : -1.0f;
  const float needed_height = cut ? 2.5f : 0.7f * entry.h;
  return height >= needed_height && width >= 0.8f * entry.w;
}

std::optional<RowVertices> row_vertex_scan(const ImDrawData* data, const LedgerEntry& entry) {
  if (entry.draw_list == nullptr || entry.first_vertex < 0) return std::nullopt;
  std::optional<RowVertices> found;
  const auto first = static_cast<unsigned>(entry.first_vertex);
  const auto end = static_cast<unsigned>(std::max(entry.end_vertex, entry.first_vertex));
  each_list(data, entry.draw_list, [&](const ImDrawList& list) {
    each_vertex(list, [&](const ImDrawCmd& command, const ImDrawVert& v, unsigned number) {
      if (number < first || number >= end) return;
      if (!found) {
        found = RowVertices{v.pos.y, command.ClipRect.w};
      } else {
        found->lowest_y = std::max(found->lowest_y, v.pos.y);
        found->clip_bottom = std::min(found->clip_bottom, command.ClipRect.w);
      }
    });
  });
  return found;
}

}  // namespace orvel::shell::desktop::detail
