/*
 * Registers CountedNode as a node type under DagNode's type info.
 */
#include "SceneGraphTestSupport.h"

namespace sgtest {
VIREO_REGISTER_NODE_TYPE(CountedNode, &SG::DagNode::typeInfo);
}
