#pragma once

class Parameter;

// The binding of a control to one parameter of the product's table. The
// editor finds a control's parameter by casting the component to this class.
class ParamManagerComponent
{
public:
    virtual ~ParamManagerComponent() = default;

    virtual void bindParameter (Parameter* p, int index) = 0;

    Parameter* parameter = nullptr; // not owned
    int parameterIndex = -1;        // position in the product's table, -1 while unbound
};
