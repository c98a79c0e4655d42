#pragma once

// The current and previous world transform of every sub-model placement the renderer has gathered, keyed by
// {owner, sub-model}, from which the passes make motion vectors. The camera keeps its own entry {none, none}: its
// translation by minus the camera position, rewritten once a frame.
//
// Entries are made zero on their first use. An owner's entries go with the owner when the renderer is told it was
// deleted, so that no entry outlives its object.

#include <cstddef>
#include <functional>
#include <unordered_map>

#include <glm/mat4x3.hpp>

class NvRenderer;

class MotionCache
{
public:
    struct Entry
    {
        glm::dmat4x3 current{0.0};
        glm::dmat4x3 previous{0.0};
    };

    explicit MotionCache(NvRenderer* Renderer) : renderer(Renderer) {}
    bool Init() { return true; }

    Entry& Get(void const* Owner, void const* SubModel);
    Entry& Camera() { return Get(nullptr, nullptr); }
    // Previous := current; current := translation by minus the camera position.
    void MoveCamera(glm::dvec3 const& Position);
    void Forget(void const* Owner);
    std::size_t Size() const { return m_entries.size(); }

    // The owner of the gathering under way; scopes do not nest.
    class OwnerScope
    {
    public:
        OwnerScope(MotionCache& Cache, void const* Owner) : m_cache(Cache) { m_cache.m_owner = Owner; }
        ~OwnerScope() { m_cache.m_owner = nullptr; }
        OwnerScope(OwnerScope const&) = delete;
        OwnerScope& operator=(OwnerScope const&) = delete;

    private:
        MotionCache& m_cache;
    };
    void const* CurrentOwner() const { return m_owner; }

    NvRenderer* renderer;

private:
    struct Key
    {
        void const* owner;
        void const* sub_model;
        bool operator==(Key const&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(Key const& Of) const
        {
            return std::hash<void const*>()(Of.owner) * 31 ^ std::hash<void const*>()(Of.sub_model);
        }
    };
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    void const* m_owner = nullptr;
};
