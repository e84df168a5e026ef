/*
 * Builds and updates the status tree's items. Each node keeps its key, image, tag, note and mark
 * in its own data roles, and every item made by newNode is indexed by key in nodes_, so callers
 * reach a node without walking the tree. taskImages_ follows each task node's image by the number
 * nodeNumber takes from its key, and addTaskNodes, setImage and forget keep it in step. The tool
 * tip and icon come from mark, note and image together, so each setter that changes one of these
 * calls showToolTipAndIcon afterwards. resetToRoot has to run first: addTaskNodes does nothing
 * until a root exists.
 */
#include "status/forms/StatusTreeModel.h"

#include "status/StatusNodes.h"
#include "status/forms/StatusIcons.h"

namespace tavrel {

StatusTreeModel::StatusTreeModel(QObject* parent) : QStandardItemModel(parent) {}

// Indexes the node before it is inserted anywhere. A second node with the same key replaces the
// first in nodes_.
QStandardItem* StatusTreeModel::newNode(const QString& key, const QString& text) {
    auto* node = new QStandardItem(text);
    node->setEditable(false);
    node->setDragEnabled(false);
    node->setDropEnabled(false);
    node->setData(key, KeyRole);
    nodes_.insert(key, node);
    return node;
}

// clear() deletes every item, so both hashes are emptied with it; otherwise nodes_ would keep
// pointers to deleted items.
QStandardItem* StatusTreeModel::resetToRoot() {
    clear();
    nodes_.clear();
    taskImages_.clear();
    QStandardItem* root = newNode(RootNodeKey, RootNodeText);
    setImage(root, imagekey::ShutFile);
    appendRow(root);
    return root;
}

// Nothing happens without a root or with an empty list.
void StatusTreeModel::addTaskNodes(const QList<TaskNodeEntry>& entries) {
    QStandardItem* root = rootNode();
    if (!root || entries.isEmpty()) return;
    QList<QStandardItem*> added;
    added.reserve(entries.size());
    for (const TaskNodeEntry& entry : entries) {
        QStandardItem* node = newNode(entry.key, entry.text);
        node->setData(entry.tag, TagRole);
        node->setData(entry.image, ImageRole);
        // This runs after ImageRole is set because setNote's icon refresh reads the image. Task
        // images are stored directly instead of going through setImage.
        setNote(node, entry.note, entry.failed);
        taskImages_.insert(nodeNumber(entry.key), entry.image);
        addPlaceholder(node);
        added.append(node);
    }
    // One insertion for the lot: the view lays out once.
    root->insertRows(root->rowCount(), added);
}

// Recurses first, so the entries for the node and all of its descendants leave the index before
// removeRow deletes those items.
void StatusTreeModel::forget(QStandardItem* node) {
    for (int i = 0; i < node->rowCount(); ++i) forget(node->child(i));
    const QString key = keyOf(node);
    nodes_.remove(key);
    if (key.startsWith(QStringLiteral("task_"))) taskImages_.remove(nodeNumber(key));
}

// The root and unknown keys are ignored. A top-level item has no parent(), so its row is removed
// from invisibleRootItem.
void StatusTreeModel::removeNode(const QString& key) {
    QStandardItem* node = item(key);
    if (!node || key == RootNodeKey) return;
    forget(node);
    QStandardItem* parent = node->parent() ? node->parent() : invisibleRootItem();
    parent->removeRow(node->row());
}

// Returns false and changes nothing when the node is null or already has this image.
bool StatusTreeModel::setImage(QStandardItem* node, const QString& imageKey) {
    if (!node || imageOf(node) == imageKey) return false;
    node->setData(imageKey, ImageRole);
    showToolTipAndIcon(node);
    const QString key = keyOf(node);
    if (key.startsWith(QStringLiteral("task_"))) taskImages_[nodeNumber(key)] = imageKey;
    return true;
}

void StatusTreeModel::setNote(QStandardItem* node, const QString& note, bool failed) {
    if (!node) return;
    node->setData(note, NoteRole);
    showToolTipAndIcon(node);
    node->setForeground(failed ? QBrush(kErrorColour) : QBrush());
}

void StatusTreeModel::setServiceMark(QStandardItem* node, const QString& toolTip) {
    if (!node || markOf(node) == toolTip) return;
    node->setData(toolTip, MarkRole);
    showToolTipAndIcon(node);
}

// Returns early when text, tip and offline flag already match. Example: words "off-line" give
// RootNodeText + " (off-line)".
void StatusTreeModel::setRootMark(const QString& words, const QString& toolTip, bool offline) {
    QStandardItem* root = rootNode();
    if (!root) return;
    const QString text = words.isEmpty() ? RootNodeText : RootNodeText + QStringLiteral(" (") + words + QLatin1Char(')');
    if (markOf(root) == toolTip && root->text() == text && root->data(OfflineRole).toBool() == offline) return;
    root->setData(toolTip, MarkRole);
    root->setData(offline, OfflineRole);
    root->setText(text);
    showToolTipAndIcon(root);
}

// The tip is the mark, then the note on a new line. Mark "A" and note "B" give "A\nB"; an empty
// mark gives just "B". The node's own image is the icon only when there is no mark.
void StatusTreeModel::showToolTipAndIcon(QStandardItem* node) {
    const QString mark = markOf(node);
    const QString note = node->data(NoteRole).toString();
    QString tip = mark;
    if (!note.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + note;
    if (node->toolTip() != tip) node->setToolTip(tip);
    const bool root = keyOf(node) == RootNodeKey;
    const bool offline = root && node->data(OfflineRole).toBool();
    const QString icon = mark.isEmpty() ? imageOf(node) : offline ? imagekey::Offline : imagekey::ServiceStopped;
    node->setIcon(statusIcon(icon));
}

void StatusTreeModel::addPlaceholder(QStandardItem* taskNode) {
    taskNode->appendRow(newNode(placeholderKey(keyOf(taskNode)), QString()));
}

// Only a first child whose key starts with "dummy" counts as the placeholder. For any other first
// child it returns false and removes nothing.
bool StatusTreeModel::removePlaceholder(QStandardItem* taskNode) {
    QStandardItem* first = taskNode->child(0);
    if (!first || !keyOf(first).startsWith(QStringLiteral("dummy"))) return false;
    forget(first);
    taskNode->removeRow(0);
    return true;
}

// Keys already indexed are skipped, and that includes a repeat within the same list, because
// newNode indexes each key as it goes. Returns how many were appended.
int StatusTreeModel::addResultNodes(QStandardItem* taskNode, const QList<ResultNodeEntry>& results) {
    QList<QStandardItem*> added;
    for (const ResultNodeEntry& r : results) {
        if (nodes_.contains(r.key)) continue;
        QStandardItem* node = newNode(r.key, r.text);
        node->setData(imagekey::ShutFile, ImageRole);
        node->setIcon(resultNodeIcon());
        added.append(node);
    }
    if (!added.isEmpty()) taskNode->insertRows(taskNode->rowCount(), added);
    return int(added.size());
}

}  // namespace tavrel
