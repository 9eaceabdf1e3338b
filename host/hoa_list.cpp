// Singly linked lists of row objects and their iterators. The lists take no
// lock: a manager's list is guarded by the manager's lock.
#include "hoa.h"

LinkedList::LinkedList() : head_(nullptr), tail_(nullptr), count_(0) {}

// Frees the nodes only; the items they point to are not deleted.
LinkedList::~LinkedList() {
    Node* node = head_;
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

// Appends in constant time through the tail; the same item may be added more than once.
void LinkedList::Append(void* item) {
    Node* node = new Node{item, nullptr};
    if (tail_) tail_->next = node;
    else head_ = node;
    tail_ = node;
    ++count_;
}

// Removes only the first node holding item; false when none does.
bool LinkedList::Remove(void* item) {
    Node* previous = nullptr;
    for (Node* node = head_; node; previous = node, node = node->next) {
        if (node->item != item) continue;
        if (previous) previous->next = node->next;
        else head_ = node->next;
        // When the last node goes, the tail moves back to previous, which is null if the list is
        // now empty.
        if (tail_ == node) tail_ = previous;
        delete node;
        --count_;
        return true;
    }
    return false;
}

size_t LinkedList::Count() const { return count_; }

LinkedListIter::LinkedListIter(LinkedList& list) : next_(list.head_) {}

LinkedListIter::~LinkedListIter() = default;

// next_ moves past the item before it is returned, so removing the item just returned leaves the
// iterator valid; a null item looks like the end.
void* LinkedListIter::NextItem() {
    if (!next_) return nullptr;
    void* item = next_->item;
    next_ = next_->next;
    return item;
}

CthoaListIter::CthoaListIter(LinkedList& list) : LinkedListIter(list) {}

CthoaListIter::~CthoaListIter() = default;

// The cast is unchecked; the list must hold only cthoa pointers.
cthoa* CthoaListIter::Next() { return static_cast<cthoa*>(NextItem()); }
