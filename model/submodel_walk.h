#pragma once

// Walks over sub-model trees without recursion, so that a long sibling chain or a deep tree from a model file
// cannot exhaust the stack.

#include <vector>

namespace submodel_walk
{

// Visits the chain that starts at `first` and everything below it in search order: the nodes of a chain one after
// another, then the subtrees of its nodes from the last node's to the first's. This is the order of a search that
// checks a node, then searches its next sibling, then its child. Stops at, and returns, the first node for which
// `visit` gives true; null when there is none.
template <class Node, class Visit>
Node* find(Node* first, Visit visit)
{
    if (first == nullptr)
    {
        return nullptr;
    }
    std::vector<Node*> chains{first};
    while (!chains.empty())
    {
        Node* const chain = chains.back();
        chains.pop_back();
        for (Node* node = chain; node != nullptr; node = node->next)
        {
            if (visit(node))
            {
                return node;
            }
        }
        for (Node* node = chain; node != nullptr; node = node->next)
        {
            if (node->child != nullptr)
            {
                chains.push_back(node->child);
            }
        }
    }
    return nullptr;
}

// Visits every node of the chain that starts at `first` and everything below it.
template <class Node, class Visit>
void for_each(Node* first, Visit visit)
{
    find(first,
         [&](Node* node)
         {
             visit(node);
             return false;
         });
}

// The node itself; with `subtree` everything below it; with `siblings` each following sibling, with its subtree when
// `subtree` is set.
template <class Node, class Visit>
void for_each_in_scope(Node* node, bool subtree, bool siblings, Visit visit)
{
    for (Node* current = node; current != nullptr; current = siblings ? current->next : nullptr)
    {
        visit(current);
        if (subtree && current->child != nullptr)
        {
            for_each(current->child, visit);
        }
    }
}

// The nodes of the chain that starts at `first` and everything below it, ordered so that every node comes after
// its child and its next sibling.
template <class Node>
std::vector<Node*> children_and_siblings_first(Node* first)
{
    std::vector<Node*> order;
    std::vector<Node*> pending;
    if (first != nullptr)
    {
        pending.push_back(first);
    }
    while (!pending.empty())
    {
        Node* const node = pending.back();
        pending.pop_back();
        order.push_back(node);
        if (node->next != nullptr)
        {
            pending.push_back(node->next);
        }
        if (node->child != nullptr)
        {
            pending.push_back(node->child);
        }
    }
    // in the visiting order each node precedes its child and its next sibling
    return {order.rbegin(), order.rend()};
}

// Visits the chain that starts at `first` and everything below it in storage order: for each node of a chain first
// the subtree of its child, then the node, then the next node.
template <class Node, class Visit>
void for_each_children_first(Node* first, Visit visit)
{
    struct frame
    {
        Node* node;
        bool below_done;
    };
    std::vector<frame> stack;
    if (first != nullptr)
    {
        stack.push_back({first, false});
    }
    while (!stack.empty())
    {
        frame& top = stack.back();
        if (top.node == nullptr)
        {
            stack.pop_back();
            continue;
        }
        if (!top.below_done)
        {
            top.below_done = true;
            Node* const child = top.node->child;
            if (child != nullptr)
            {
                stack.push_back({child, false}); // `top` is not used after this
            }
            continue;
        }
        Node* const node = top.node;
        top.node = node->next;
        top.below_done = false;
        visit(node);
    }
}

} // namespace submodel_walk
